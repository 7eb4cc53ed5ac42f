/*
 * Program start outside Windows: start_up supplies the words with their quoted flags and facts
 * about standard output, which become Args and an OutputTarget for run_program, whose result is
 * the exit status.
 */
#include <utility>
#include <vector>

#include "driver/run.h"
#include "io/writer.h"
#include "platform/platform.h"
#include "system/start_up.h"

int main(int argc, char** argv) {
  zoetrix::StartUp start = zoetrix::start_up(argc, argv);
  std::vector<zoetrix::Arg> args;
  args.reserve(start.words.size());
  for (auto& word : start.words)
    args.push_back(zoetrix::Arg{std::move(word.text), word.quoted});
  zoetrix::Writer out(1);
  zoetrix::Writer err(2, /*report_errors=*/false, 1 << 12);
  zoetrix::SystemPlatform platform;
  const zoetrix::OutputTarget target{start.output_is_terminal, start.output_identity};
  return zoetrix::run_program(std::move(args), platform, out, err, target);
}
