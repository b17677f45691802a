#include <QCoreApplication>

#include <cstddef>
#include <cstdint>

// Targets without widgets run in a plain application, created once for the process.
extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    static int argc = 1;
    static char name[] = "savo_fuzz";
    static char* argv[] = {name, nullptr};
    // Never destroyed: at exit the toolkit's own statics go first.
    static QCoreApplication* application = new QCoreApplication(argc, argv);
    (void)application;
    return 0;
}
