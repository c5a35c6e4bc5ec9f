// Overflows a stack buffer on purpose, built with Brennik's own flags. Every
// line it prints after the overflow is a line it should never reach.
//
//   stack_overflow stack COUNT    writes COUNT bytes into an 8-byte array through a pointer:
//                                 the stack guard stops it on return
//   stack_overflow fortify TEXT   strcpy of TEXT into an 8-byte array: the fortified copy
//                                 stops it before it writes
//   stack_overflow strong COUNT   writes COUNT ints into a 2-int array: only the strong stack
//                                 guard covers an array that is not of char
//
// Both sizes come from the command line, so that the compiler cannot see the
// overflow coming and optimise it away.
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// Out of line, so that nothing at the call knows how large the array is.
__attribute__((noinline)) void Fill(char* to, int count) {
    for (int i = 0; i < count; ++i) to[i] = 'A';
}

__attribute__((noinline)) void OverflowThroughPointer(int count) {
    char buffer[8];
    Fill(buffer, count);
    std::printf("written %.*s\n", count, buffer);
}

__attribute__((noinline)) void FillNumbers(int* to, int count) {
    for (int i = 0; i < count; ++i) to[i] = 0x41414141;
}

__attribute__((noinline)) void OverflowNumbers(int count) {
    int numbers[2];
    FillNumbers(numbers, count);
    std::printf("numbered %d\n", numbers[0]);
}

__attribute__((noinline)) void OverflowByCopy(const char* text) {
    char buffer[8];
    std::strcpy(buffer, text);
    std::printf("copied %s\n", buffer);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) return 2;
    std::printf("overflowing\n");
    std::fflush(stdout);
    if (std::strcmp(argv[1], "stack") == 0) OverflowThroughPointer(std::atoi(argv[2]));
    else if (std::strcmp(argv[1], "fortify") == 0) OverflowByCopy(argv[2]);
    else if (std::strcmp(argv[1], "strong") == 0) OverflowNumbers(std::atoi(argv[2]));
    else return 2;
    std::printf("returned\n");
    return 0;
}
