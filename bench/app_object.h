#ifndef QV_BENCH_APP_OBJECT_H
#define QV_BENCH_APP_OBJECT_H

#include <QCoreApplication>

namespace qv_bench {

// One object of T, made on first use and deleted with the application
// object, whose threads it needs.
template <typename T>
T &app_object()
{
    static T *object = nullptr;
    if (object == nullptr) {
        object = new T;
        qAddPostRoutine([] {
            delete object;
            object = nullptr;
        });
    }
    return *object;
}

}  // namespace qv_bench

#endif
