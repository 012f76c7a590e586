// Walks through every prompt of the kit; run it in a terminal.
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>

#include <prompt/prompt.hpp>

namespace {

// Builds count items numbered from 1, with value+i as the value, "label i" as the label and no
// hint. numbered("p", "Provider", 3) gives p1/"Provider 1" through p3/"Provider 3"; a count of 0
// or less gives an empty list.
std::vector<prompt::Item> numbered(std::string_view value, std::string_view label, int count) {
  std::vector<prompt::Item> items;
  for (int i = 1; i <= count; ++i)
    items.push_back(
        {std::string(value) + std::to_string(i), std::string(label) + " " + std::to_string(i), ""});
  return items;
}

void tour() {
  prompt::intro("prompt kit tour");
  // The second argument is the placeholder shown dimmed while the field is empty; Enter on an
  // empty field returns an empty name.
  const std::string name = prompt::input("What is the project called?", "my-project");
  const bool git = prompt::confirm("Initialise a git repository?", true);
  // The cursor starts on "mint", the second item. The third hint is longer than a row on a narrow
  // terminal.
  const std::string flavour = prompt::select(
      "Pick a flavour",
      {{"vanilla", "Vanilla", ""},
       {"mint", "Mint", "fresh"},
       {"lemon", "Lemon", "sour, with a long hint that does not fit on a narrow terminal"}},
      std::string("mint"));
  // Forty items can be taller than the terminal, so the list scrolls in a window.
  const std::string provider = prompt::select("Pick a provider", numbered("p", "Provider", 40));
  // tool2 and tool3 start chosen, and six item rows show at a time. chosen holds the chosen values
  // in item order.
  const auto chosen = prompt::multiselect("Which tools?", numbered("tool", "Tool", 20),
                                          {"tool2", "tool3"}, {.max_rows = 6});

  prompt::Spinner spinner;
  spinner.start("Working on something that takes a moment");
  std::this_thread::sleep_for(std::chrono::seconds(2));
  // Written while the spinner runs, this line appears above the spinner's line.
  prompt::log::info("a log line while the spinner runs");
  std::this_thread::sleep_for(std::chrono::seconds(2));
  spinner.stop("Work done");

  prompt::log::remark("remark");
  prompt::log::success("success");
  // The second line continues behind the bar.
  prompt::log::warning("warning\nover two lines");
  prompt::log::error(
      "Failed to complete 'tour' command\nCaused by:\n    a cause whose message is "
      "long enough to wrap on an eighty-column terminal, kept indented");
  prompt::note("Summary", "name: " + name + "\ngit: " + (git ? "yes" : "no") +
                              "\nflavour: " + flavour + "\nprovider: " + provider +
                              "\ntools: " + std::to_string(chosen.size()));
  prompt::outro("Done");
}

}  // namespace

int main() {
  try {
    tour();
  } catch (const prompt::Aborted&) {
    prompt::outro_cancel("Cancelled");
    return 1;
  } catch (const prompt::Error& e) {
    // Error covers a prompt that cannot run, such as standard input not being a terminal.
    std::fprintf(stderr, "prompt_tour: %s\n", e.what());
    return 1;
  }
  return 0;
}
