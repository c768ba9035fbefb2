# Writes the definition of g_sensor_ref_digests: every file under DATA by its
# path relative to DATA, with its MD5 digest in lower-case hexadecimal.
#   cmake -DOUT=<source> -DDATA=<folder> -P sensor_ref_digests.cmake
file(GLOB_RECURSE _files RELATIVE "${DATA}" "${DATA}/*")
list(SORT _files)
set(_text "// Generated when the tests are built; do not edit.\n")
string(APPEND _text "#include \"support/sensor/sensor_ref_launch.h\"\n\n")
string(APPEND _text "const QMap<QString, QString> g_sensor_ref_digests = {\n")
foreach(_file IN LISTS _files)
  file(MD5 "${DATA}/${_file}" _digest)
  string(TOLOWER "${_digest}" _digest)
  string(APPEND _text "    {QStringLiteral(\"${_file}\"), QStringLiteral(\"${_digest}\")},\n")
endforeach()
string(APPEND _text "};\n")
file(WRITE "${OUT}" "${_text}")
