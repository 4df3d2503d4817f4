// The desktop program: the converter window with its tools.
#include "windows/mens1app.h"

int main(int argc, char** argv) { return RunMensolde(argc, argv); }
