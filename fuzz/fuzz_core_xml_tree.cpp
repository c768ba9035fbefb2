// Feeds arbitrary bytes to the streaming XML tree, plain and as an
// enciphered file, and walks every element it accepts: tags, attributes
// and texts. Nothing may crash, hang or grow without bound, an accepted
// tree has a root element, a refused one is empty, and every walk stays
// inside the tree.
#include "core/text_cipher.h"
#include "core/xml_tree.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <cstdlib>

namespace {

void check(bool condition)
{
    if (!condition)
        std::abort();
}

void walk(const CQvXmlTree &tree, int element, int depth)
{
    check(depth <= 256);
    check(element >= 0 && element < tree.node_count());
    tree.tag(element);
    tree.text(element);
    check(tree.attribute_map(element).size() <= tree.attribute_count(element));
    for (int child = tree.first_child(element); child >= 0; child = tree.next_sibling(child))
        walk(tree, child, depth + 1);
}

void load(const QByteArray &bytes)
{
    CQvXmlTree tree;
    if (!tree.load_bytes(bytes)) {
        check(tree.root() < 0 && tree.node_count() == 0);
        return;
    }
    check(tree.root() >= 0);
    walk(tree, tree.root(), 1);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size > 65536)
        return 0;
    const QByteArray bytes(reinterpret_cast<const char *>(data), int(size));
    load(bytes);
    QString cipher;
    cipher_text(true, QString::fromUtf8(bytes), cipher);
    load(cipher.toLatin1());
    return 0;
}
