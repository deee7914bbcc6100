#include "app/app.hpp"

#include <cstdio>
#include <string_view>

namespace app {

int main(int argc, char** argv) {
  if (argc == 2 && std::string_view(argv[1]) == "--version") {
    std::printf("Ombrel TUI 0.1.2\n");
    return 0;
  }
  return 0;
}

}  // namespace app
