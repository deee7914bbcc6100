#pragma once
// The program's entry: the command line, start-up, the wizard, then saving and the
// chosen workflow. Returns the exit status.

namespace app {

int main(int argc, char** argv);

}  // namespace app
