#include <cstdio>
int main() {
  std::fputs("mensolde-cli: noch nicht verfügbar\n", stderr);
  return 1;
}
