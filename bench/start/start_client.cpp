// The client started as users start it, ending once its main window has been
// painted; run by bench_cold_start.
#include "first_paint.h"

#include "app/_mainf.h"
#include "app/client_start.h"

int main(int argc, char **argv)
{
    return RunClient(argc, argv, [](Tmainf &window) { new startbench::FirstPaint(&window); });
}
