// Overflows a stack buffer on purpose, built with Brennik's own flags. Every
// line it prints after the overflow is a line it should never reach.
//
//   stack_overflow stack     writes past an array through a pointer: the stack guard stops it on return
//   stack_overflow fortify   strcpy into a buffer too small: the fortified copy stops it before it writes
#include <cstdio>
#include <cstring>

namespace {

// Out of line, so that nothing at the call knows how large the array is.
__attribute__((noinline)) void Fill(char* to, int count) {
    for (int i = 0; i < count; ++i) to[i] = 'A';
}

__attribute__((noinline)) void OverflowThroughPointer(int count) {
    char buffer[8];
    Fill(buffer, count);
    std::printf("written %c\n", buffer[0]);
}

__attribute__((noinline)) void OverflowByCopy(const char* text) {
    char buffer[8];
    std::strcpy(buffer, text);
    std::printf("copied %u\n", static_cast<unsigned>(std::strlen(buffer)));
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) return 2;
    std::printf("overflowing\n");
    std::fflush(stdout);
    // A few bytes past the end: enough to break the guard, too few to crash by themselves.
    if (std::strcmp(argv[1], "stack") == 0) OverflowThroughPointer(11);
    else if (std::strcmp(argv[1], "fortify") == 0) OverflowByCopy(argc > 5 ? argv[0] : "AAAAAAAAAA");
    else return 2;
    std::printf("returned\n");
    return 0;
}
