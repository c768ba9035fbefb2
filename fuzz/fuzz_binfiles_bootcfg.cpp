// Arbitrary bytes as the bootloader configuration of a layout file, read
// with the page's own table of callbacks. What must hold: no crash and no
// hang; a refused file leaves the configuration as it was and says why; a
// read one has twenty templates whose operations name only step kinds 0 to
// 5, control types "edit", "spin" or none, and callbacks of the page.
#include "binfiles/boot_config_reader.h"
#include "binfiles/boot_loader_moudle.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

void check(bool condition, const char *what)
{
    if (!condition) {
        std::fprintf(stderr, "bootloader configuration invariant broken: %s\n", what);
        std::abort();
    }
}

bool is_page_callback(FQvCommHandler handler, EQvBootCallbackRole role)
{
    if (handler == nullptr)
        return true;
    for (const SQvBootCallback &callback : CQvBootLoaderMoudle::callback_table()) {
        if (callback.handler == handler)
            return callback.role == role;
    }
    return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size > (1u << 16))
        return 0;
    const QByteArray bytes(reinterpret_cast<const char *>(data), static_cast<int>(size));
    CQvBootConfigReader reader(CQvBootLoaderMoudle::callback_table());
    SQvBootConfig config;
    config.boot_check = 0xC0FFEE;
    if (!reader.read_bytes(bytes, &config)) {
        check(!reader.error().isEmpty(), "a refusal without a reason");
        check(config.boot_check == 0xC0FFEE && config.regions.isEmpty(), "a refused file filled something");
        return 0;
    }
    check(reader.error().isEmpty(), "a reason after a good read");
    check(config.templates.size() == QV_BOOT_TEMPLATE_COUNT, "not twenty templates");
    for (const SQvBootJobTemplate &job : config.templates) {
        check(is_page_callback(job.on_error, EQvBootCallbackRole::Error), "an error handler out of place");
        check(is_page_callback(job.on_end, EQvBootCallbackRole::End), "an end handler out of place");
        for (const SQvBootOperation &operation : job.operations) {
            check(operation.kind <= QV_STEP_READ_LIST, "a step kind above 5");
            check(operation.control_type.isEmpty() || operation.control_type == QLatin1String("edit")
                      || operation.control_type == QLatin1String("spin"),
                  "an unknown control type");
            check(is_page_callback(operation.on_answer, EQvBootCallbackRole::Note), "a note out of place");
        }
    }
    for (const SQvBootRegion &region : config.regions)
        check(!region.name.isEmpty(), "a region without a name");
    return 0;
}
