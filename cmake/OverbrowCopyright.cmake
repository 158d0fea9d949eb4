# cmake -P: writes the package's copyright file (OUTPUT) from its paragraphs (HEAD) and the
# licence texts the fonts ship with, so that they are not kept twice in the tree: the text
# font's OFL.txt (OFL) as the OFL-1.1 paragraph, and the icon font's own licence paragraph
# from its copyright file (SYMBOLS).
file(READ "${HEAD}" head)
file(READ "${OFL}" ofl)
file(READ "${SYMBOLS}" symbols)

string(STRIP "${ofl}" ofl)
string(REPLACE "\n" "\n " ofl " ${ofl}")
string(REGEX REPLACE "\n +\n" "\n .\n" ofl "${ofl}")
string(REGEX REPLACE "\n +\n" "\n .\n" ofl "${ofl}")
string(REGEX REPLACE " +\n" "\n" ofl "${ofl}")

# The stand-alone licence paragraph: the last one that starts with "License:".
string(FIND "${symbols}" "\n\nLicense: " start REVERSE)
if(start EQUAL -1)
    message(FATAL_ERROR "${SYMBOLS} holds no licence paragraph")
endif()
math(EXPR start "${start} + 2")
string(SUBSTRING "${symbols}" ${start} -1 symbols)
string(STRIP "${symbols}" symbols)

file(WRITE "${OUTPUT}" "${head}\nLicense: OFL-1.1\n${ofl}\n\n${symbols}\n")
