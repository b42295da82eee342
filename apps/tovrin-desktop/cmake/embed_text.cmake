# Writes a C++ source holding the bytes of INPUT, returned by the function NAME of NAMESPACE.
# Run at build time (cmake -P) so an edit of the text rebuilds only this source.
file(READ "${INPUT}" hex HEX)
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
string(REGEX REPLACE "(0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,)" "\\1\n" bytes "${bytes}")
string(LENGTH "${hex}" hex_length)
math(EXPR length "${hex_length} / 2")
file(WRITE "${OUTPUT}.part"
"// Generated from ${INPUT}; do not edit.\n"
"#include <string_view>\n\n"
"namespace ${NAMESPACE} {\n"
"namespace {\n"
"const unsigned char bytes[] = {\n${bytes}0};\n"
"}  // namespace\n\n"
"std::string_view ${NAME}() { return {reinterpret_cast<const char*>(bytes), ${length}}; }\n\n"
"}  // namespace ${NAMESPACE}\n")
file(RENAME "${OUTPUT}.part" "${OUTPUT}")
