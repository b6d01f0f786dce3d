// (comments/comment.cpp)
// Placeholder until the comment features land.
#include "comments/comment.h"
void extract_comment(Stream*, const FileRecord*) {}
char* strip_carriage_returns(char* text) { return text; }
Int replace_comment(const char*, FileRecord*) { return 0; }
Int copy_span(Stream*, Stream*, std::int32_t) { return 0; }
Int write_comment_block(Stream*, const FileRecord*) { return 0; }
