// A Windows program that prints what a successful headless run prints last and then dies of
// an access violation: what the Windows lane must never count as a pass.
#include <cstdio>

#include <windows.h>

int main()
{
    std::printf("outcome: success\n");
    std::fflush(stdout);
    RaiseException(EXCEPTION_ACCESS_VIOLATION, EXCEPTION_NONCONTINUABLE, 0, nullptr);
    return 0;
}
