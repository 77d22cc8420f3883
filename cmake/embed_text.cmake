# cmake -DIN=file -DOUT=file.cpp -DNAME=symbol -P embed_text.cmake
# Turns a text file into a C++ function returning its content.
file(READ ${IN} content HEX)
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${content}")
file(WRITE ${OUT} "#include <QString>\nstatic const unsigned char data[] = {${bytes} 0x00};\n"
  "namespace ovra {\nQString ${NAME}() { return QString::fromUtf8(reinterpret_cast<const char *>(data)); }\n}\n")
