// An item's own text in template mode, shared by the providers of one job:
// written and compiled once per item rather than once per provider, and read
// back after each provider's rendering. Variables mostly sit in the body, so a
// rendering that still begins with the item's unrendered front matter takes
// that front matter's metadata, read once, instead of reading the same YAML
// again; the result is the one the kind's reader gives.
#pragma once

#include <cstddef>
#include <exception>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>

#include <handlebars/error.hpp>
#include <handlebars/template.hpp>
#include <yamlio/front_matter.hpp>

#include "cli/deploy/context.hpp"
#include "core/features/feature_kind.hpp"
#include "templates/renderer.hpp"

namespace fennowick::cli::deploy {

/// The own texts of the items of one job's units; safe to use from the job's threads.
template <class Kind>
class OwnTexts {
 public:
  using Item = typename Kind::Item;

  /// Room for every item the units name; nothing is written yet.
  explicit OwnTexts(std::span<const DeployItem<Item>> units) {
    for (const auto& unit : units)
      entries_.try_emplace(&unit.item);
  }

  /// The item's own text as the kind's writer gives it; throws the writer's error.
  const std::string& text(const Item& item) {
    Entry& entry = entries_.at(&item);
    // A failing writer leaves the flag unset: the next unit tries, and fails, again.
    std::call_once(entry.once, [&] { prepare(item, entry); });
    return entry.text;
  }

  /// What renders `text(item)`: its compiled template, or the text itself when it does not
  /// compile, so that the rendering reports the engine's error. Throws as `text` does.
  templates::renderer::TemplateSource source(const Item& item) {
    const std::string& text = this->text(item);
    const Entry& entry = entries_.at(&item);
    if (entry.compiled) return templates::renderer::TemplateSource::Compiled{*entry.compiled};
    return templates::renderer::TemplateSource::Inline{text};
  }

  /// The kind's reading of `rendered`, a rendering of `text(item)`; throws the reader's error.
  Item read_back(const Item& item, std::string_view rendered) const {
    if constexpr (Kind::MARKDOWN) {
      const Entry& entry = entries_.at(&item);
      const std::string_view front = std::string_view(entry.text).substr(0, entry.front_size);
      if (entry.front && rendered.starts_with(front)) {
        return Item{entry.front->metadata, body_after_front_matter(rendered.substr(front.size()))};
      }
    }
    return Kind::read_back(rendered);
  }

 private:
  struct Entry {
    std::once_flag once;
    std::string text;
    std::optional<hbs::Template> compiled;
    /// The leading "---" ... "---\n" block of `text`, when reading it alone closes the front
    /// matter at its last line; the same block at the start of any text reads the same.
    std::size_t front_size = 0;
    std::optional<Item> front;
  };

  // "command review", "instruction": what the engine's errors name the text by.
  static std::string template_name(const Item& item) {
    std::string name(core::features::display_feature_kind(Kind::KIND));
    if (const std::optional<std::string_view> item_name = Kind::name(item))
      name.append(" ").append(*item_name);
    return name;
  }

  static void prepare(const Item& item, Entry& entry) {
    entry.text = Kind::own_text(item);
    try {
      entry.compiled = hbs::Template::compile(entry.text, template_name(item));
    } catch (const hbs::Error&) {
      // Rendered from the text instead, which fails with the same message.
    }
    if constexpr (Kind::MARKDOWN) {
      // The writer gives the front matter block, an empty line, then the content.
      const std::string_view text = entry.text;
      const std::size_t tail = item.content.size() + 1;
      if (text.size() <= tail || !text.ends_with(item.content) || text[text.size() - tail] != '\n')
        return;
      try {
        Item front = Kind::read_back(text.substr(0, text.size() - tail));
        // Anything after the closing line would be body: the block closed earlier.
        if (!front.content.empty()) return;
        entry.front_size = text.size() - tail;
        entry.front = std::move(front);
      } catch (const std::exception&) {
        // No shortcut: each rendering is read whole and reports its own error.
      }
    }
  }

  // The reader's body rule (line endings, leading empty lines) applied to what follows a front
  // matter block, by giving it an empty block of its own.
  static std::string body_after_front_matter(std::string_view rest) {
    std::string text = "---\n---\n";
    text += rest;
    return yamlio::split_front_matter(text).body;
  }

  std::unordered_map<const Item*, Entry> entries_;
};

}  // namespace fennowick::cli::deploy
