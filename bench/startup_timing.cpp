// Times, from inside Wine or Windows, how long programs take from being started
// to a visible top-level window, and to being ready: shown, painted and waiting
// for input (WaitForInputIdle). They are started in turn, alternating, each
// polled every millisecond, then closed before the next starts.
//
//   startup_timing ROUNDS PROGRAM...
//
// Prints each round's times to visible, then for each program the median and
// the fastest of both, and each later program's against the first's.
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

struct Search {
    DWORD pid;
    HWND found;
};

BOOL CALLBACK FindVisibleWindowOf(HWND window, LPARAM lParam) {
    Search* search = reinterpret_cast<Search*>(lParam);
    DWORD pid = 0;
    GetWindowThreadProcessId(window, &pid);
    if (pid != search->pid || !IsWindowVisible(window)) return TRUE;
    search->found = window;
    return FALSE;
}

double Seconds(const LARGE_INTEGER& from, const LARGE_INTEGER& to) {
    LARGE_INTEGER frequency;
    QueryPerformanceFrequency(&frequency);
    return double(to.QuadPart - from.QuadPart) / double(frequency.QuadPart);
}

double Median(std::vector<double> times) {
    std::sort(times.begin(), times.end());
    const size_t n = times.size();
    return n % 2 ? times[n / 2] : (times[n / 2 - 1] + times[n / 2]) / 2;
}

struct Start {
    double visible, ready;  // milliseconds; negative if it ended or showed nothing within 30 s
};

Start TimeOneStart(const std::string& program) {
    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process = {};
    std::string commandLine = "\"" + program + "\"";
    LARGE_INTEGER started, shown;
    QueryPerformanceCounter(&started);
    if (!CreateProcessA(program.c_str(), &commandLine[0], NULL, NULL, FALSE, 0, NULL, NULL, &startup, &process))
        return {-1, -1};
    Search search = {process.dwProcessId, NULL};
    Start times = {-1, -1};
    for (;;) {
        if (!search.found) EnumWindows(FindVisibleWindowOf, reinterpret_cast<LPARAM>(&search));
        const bool ready = search.found && WaitForInputIdle(process.hProcess, 0) == 0;
        QueryPerformanceCounter(&shown);
        if (search.found && times.visible < 0) times.visible = Seconds(started, shown) * 1000;
        if (ready) {
            times.ready = Seconds(started, shown) * 1000;
            break;
        }
        if (WaitForSingleObject(process.hProcess, 1) == WAIT_OBJECT_0 || Seconds(started, shown) > 30) break;
    }
    if (search.found) PostMessageA(search.found, WM_CLOSE, 0, 0);
    if (WaitForSingleObject(process.hProcess, 10000) != WAIT_OBJECT_0) {
        TerminateProcess(process.hProcess, 1);
        times.ready = -1;
    }
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return times;
}

void PrintAgainst(const char* what, const std::vector<double>& times, const std::vector<double>& first) {
    const double median = Median(times), fastest = *std::min_element(times.begin(), times.end());
    std::printf("  %-8s median %6.1f ms, fastest %6.1f ms", what, median, fastest);
    if (&times != &first)
        std::printf("; against the first: median %.2f, fastest %.2f", median / Median(first),
                    fastest / *std::min_element(first.begin(), first.end()));
    std::printf("\n");
}

}  // namespace

int main(int argc, char** argv) {
    const int rounds = argc >= 3 ? std::atoi(argv[1]) : 0;
    if (rounds < 1) {
        std::fprintf(stderr, "usage: startup_timing ROUNDS PROGRAM...\n");
        return 2;
    }
    const std::vector<std::string> programs(argv + 2, argv + argc);
    std::vector<std::vector<double>> visible(programs.size()), ready(programs.size());
    for (int round = 0; round < rounds; ++round) {
        std::printf("round %2d:", round + 1);
        // Alternating which goes first, so that neither always follows the other.
        for (size_t k = 0; k < programs.size(); ++k) {
            const size_t which = round % 2 ? programs.size() - 1 - k : k;
            const Start start = TimeOneStart(programs[which]);
            if (start.ready < 0) {
                std::printf("\n%s showed no window, was never ready or did not end\n", programs[which].c_str());
                return 1;
            }
            visible[which].push_back(start.visible);
            ready[which].push_back(start.ready);
        }
        for (size_t k = 0; k < programs.size(); ++k) std::printf(" %7.1f", visible[k].back());
        std::printf(" ms\n");
        std::fflush(stdout);
    }
    for (size_t k = 0; k < programs.size(); ++k) {
        std::printf("%s\n", programs[k].c_str());
        PrintAgainst("visible", visible[k], visible[0]);
        PrintAgainst("ready", ready[k], ready[0]);
    }
    return 0;
}
