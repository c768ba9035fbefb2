#include "pages/pages_pictures.h"

#include <QtGlobal>

#include <mutex>

// Q_INIT_RESOURCE declares the registering function where it stands, so it
// has to stand at global scope, outside any namespace.
static void qv_register_pages_pictures()
{
    Q_INIT_RESOURCE(pages_pictures);
}

void qv_init_pages_pictures()
{
    static std::once_flag once;
    std::call_once(once, qv_register_pages_pictures);
}
