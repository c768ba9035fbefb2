// Feeds arbitrary bytes to plug detection's device-event parser (as a
// datagram, and behind a well-formed header so that the variables are
// read) and, as a firmware file, to the split into image and checksum and
// the boot steps built from it. Nothing may read outside the bytes, and
// what comes out must agree with what went in.
#include "comm/firmware_image.h"
#include "comm/uevent_parser.h"

#include <cstdint>
#include <cstdlib>

namespace {

void check(bool condition)
{
    if (!condition)
        std::abort();
}

void parse_datagram(const uint8_t *data, size_t size)
{
    const auto *bytes = reinterpret_cast<const char *>(data);
    SQvUevent event;
    if (CQvUeventParser::parse(bytes, qsizetype(size), &event))
        check(!event.action.isEmpty() && !event.devpath.isEmpty());
    const EQvPlugEvent plug = CQvUeventParser::plug_event(bytes, qsizetype(size));
    if (plug != EQvPlugEvent::None)
        check(event.action == (plug == EQvPlugEvent::Arrival ? "add" : "remove"));

    // The same bytes as the variables of a kernel event.
    QByteArray datagram("add@/devices/usb1/1-1");
    datagram.append('\0');
    datagram.append(bytes, int(size));
    CQvUeventParser::parse(datagram, &event);
    CQvUeventParser::plug_event(datagram);
}

void split_file(const uint8_t *data, size_t size)
{
    const QByteArray file(reinterpret_cast<const char *>(data), int(size));
    SQvFirmwareImage image;
    const bool has_image = CQvFirmwareImage::split(file, &image);
    check(has_image == (size > size_t(CQvFirmwareImage::k_trailer_bytes)));
    if (!has_image) {
        check(image.image.isEmpty());
        return;
    }
    check(image.image.size() == int(size) - CQvFirmwareImage::k_trailer_bytes);
    const QList<SQvCommStep> steps = CQvFirmwareImage::download_steps(image);
    QByteArray joined;
    for (int i = 1; i + 2 < steps.size(); ++i) {
        check(steps[i].data.size() <= CQvFirmwareImage::k_chunk_bytes);
        check(steps[i].address == quint32(joined.size()));
        for (quint32 byte : steps[i].data)
            joined.append(char(byte));
    }
    check(joined == image.image);
    check(steps.last().boot_command == 0xE5 && steps[steps.size() - 2].boot_word == image.checksum);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    parse_datagram(data, size);
    split_file(data, size);
    return 0;
}
