# Writes the definition of g_document_digests: the MD5 digest of each file
# delivered in the program folder that the tool checks before use.
#   cmake -DOUT=<source> -DGUIDE_CN=<pdf> -DGUIDE_EN=<pdf> -DBAR_LAYOUT=<xml> -P document_digests.cmake
set(_entries
  "Document/UG_Verbolan_GUI_User's_Guide_CN_V0.1.pdf|${GUIDE_CN}"
  "Document/UG_Verbolan_GUI_User's_Guide_EN_V0.1.pdf|${GUIDE_EN}"
  "Layout/qv_bar_layout.XML|${BAR_LAYOUT}")

set(_text "// Generated when the program is built; do not edit.\n")
string(APPEND _text "#include \"datafit/document_digests.h\"\n\n")
string(APPEND _text "QMap<QString, QString> g_document_digests = {\n")
foreach(_entry IN LISTS _entries)
  string(FIND "${_entry}" "|" _bar)
  string(SUBSTRING "${_entry}" 0 ${_bar} _name)
  math(EXPR _start "${_bar} + 1")
  string(SUBSTRING "${_entry}" ${_start} -1 _file)
  file(MD5 "${_file}" _digest)
  string(TOLOWER "${_digest}" _digest)
  string(APPEND _text "    {QStringLiteral(\"${_name}\"), QStringLiteral(\"${_digest}\")},\n")
endforeach()
string(APPEND _text "};\n")

file(WRITE "${OUT}" "${_text}")
