// Walks through every prompt of the kit; run it in a terminal.
#include <prompt/prompt.hpp>

#include <chrono>
#include <string>
#include <thread>

int main() {
  try {
    prompt::intro("prompt kit tour");
    const std::string name = prompt::input("What is the project called?", "my-project");
    const bool git = prompt::confirm("Initialise a git repository?", true);
    const std::string flavour = prompt::select(
        "Pick a flavour",
        {{"vanilla", "Vanilla", ""}, {"mint", "Mint", "fresh"}, {"lemon", "Lemon", "sour"}},
        std::string("mint"));
    std::vector<prompt::Item> tools;
    for (int i = 1; i <= 20; ++i)
      tools.push_back({"tool" + std::to_string(i), "Tool " + std::to_string(i), ""});
    const auto chosen =
        prompt::multiselect("Which tools?", tools, {"tool2", "tool3"}, {.max_rows = 6});

    prompt::Spinner spinner;
    spinner.start("Working");
    std::this_thread::sleep_for(std::chrono::seconds(1));
    prompt::log::info("a log line while the spinner runs");
    std::this_thread::sleep_for(std::chrono::seconds(1));
    spinner.stop("Work done");

    prompt::log::remark("remark");
    prompt::log::success("success");
    prompt::log::warning("warning\nover two lines");
    prompt::log::error("error");
    prompt::note("Summary", "name: " + name + "\ngit: " + (git ? "yes" : "no") + "\nflavour: " +
                                flavour + "\ntools: " + std::to_string(chosen.size()));
    prompt::outro("Done");
  } catch (const prompt::Aborted&) {
    prompt::outro_cancel("Cancelled");
    return 1;
  }
  return 0;
}
