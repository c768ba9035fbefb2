// Feeds arbitrary bytes to the DSP form reader as a form file: the bindings
// are loaded and the form is built into a widget, offscreen. Every widget
// the reader lists must belong to the target (nothing left without an
// owner), and the whole must end without a crash, a sanitizer report or a
// hang.
#include "fuzz_file_input.h"
#include "pages/dsp_field_layout.h"

#include <QByteArray>
#include <QWidget>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    qv_fuzz_start_offscreen("fuzz_pages_dsp_form");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size > (1 << 18))
        return 0;
    const QByteArray bytes(reinterpret_cast<const char *>(data), static_cast<int>(size));
    CQvDspFieldLayout reader;
    reader.load_fields_from_bytes(bytes);
    (void)reader.field_addresses();
    (void)reader.related_fields();
    QWidget target;
    reader.build_form_from_bytes(bytes, &target);
    for (QWidget *widget : reader.form_widgets()) {
        if (widget != nullptr && !target.isAncestorOf(widget))
            std::abort();
    }
    return 0;
}
