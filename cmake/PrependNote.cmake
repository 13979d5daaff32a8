# cmake -DNOTE=FILE -DTEXT=FILE -DOUT=FILE -P PrependNote.cmake: OUT is NOTE
# followed by TEXT, for the installed copy of a page of the source tree.
file(READ ${NOTE} note)
file(READ ${TEXT} text)
file(WRITE ${OUT}.new "${note}${text}")
file(RENAME ${OUT}.new ${OUT})
