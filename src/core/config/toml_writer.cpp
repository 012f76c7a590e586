/*
 * Turns a GlobalConfig or LocalConfig into TOML text by appending lines to a DocumentText in a
 * fixed key order. Top-level scalars and arrays come first, then the `providers`, `variables` and
 * `feature-maps` tables as headed sections. Values are put into TOML form by string_text,
 * string_array_text and inline_table_text before they reach `entry`. Table paths are built with
 * `dotted`, so each added key is quoted as TOML needs. document_to_toml wraps the whole build in
 * the serialize context and rejects the finished text when it is not valid UTF-8.
 */
#include "core/config/toml_writer.hpp"

#include "core/config/toml_text.hpp"
#include "utils/error.hpp"
#include "utils/text.hpp"

namespace fennowick::core::config {
namespace {

// The documents are written by hand rather than through a toml::table, whose
// keys come out sorted: readers see `schema` first and a settings table's
// fields in their declared order.
class DocumentText {
 public:
  /// `key = value` with `value` already in TOML form.
  void entry(std::string_view key, std::string_view value) {
    // The key goes through append_toml_key so that a key needing quotes is written quoted; the
    // value is copied as given, so callers must pass text already in TOML form.
    append_toml_key(text_, key);
    text_ += " = ";
    text_ += value;
    text_ += '\n';
  }

  /// A table header `[path]`, an empty line before it unless first.
  void header(std::string_view path) {
    // The empty-text test keeps the document from opening with a blank line, while every later
    // header is set apart from what precedes it.
    if (!text_.empty()) text_ += '\n';
    text_ += '[';
    text_ += path;
    text_ += "]\n";
  }

  // Moves the text out and leaves the writer moved-from; document_text calls it once, at its end.
  std::string take() { return std::move(text_); }

 private:
  std::string text_;
};

std::string string_text(std::string_view value) {
  std::string out;
  append_toml_string(out, value);
  return out;
}

std::string string_array_text(const StringSet& set) {
  std::string out = "[";
  for (const std::string& text : set) {
    // Before the first element `out` holds only "[", so a size above one means an element was
    // already written and a separator is needed; two elements give "[", the first, ", ", the
    // second, "]".
    if (out.size() > 1) out += ", ";
    append_toml_string(out, text);
  }
  return out + "]";
}

// An inline table keeps a settings table's `hash` after its `variables`.
template <class Map, class Value>
std::string inline_table_text(const Map& map, Value value_text) {
  std::string out = "{";
  for (const auto& [key, value] : map) {
    // The first pair is preceded by a space and later ones by ", ", so the text reads `{ k = v, k2
    // = v2 }`.
    out += out.size() > 1 ? ", " : " ";
    append_toml_key(out, key);
    out += " = ";
    out += value_text(value);
  }
  // The same size test tells an empty map, written `{}`, from a filled one, which gets a closing
  // space before the brace.
  return out + (out.size() > 1 ? " }" : "}");
}

// Only the new key is passed through append_toml_key, and `parent` is taken as already in TOML
// form, which lets paths nest: providers, providers.<name>, providers.<name>.<key>.
std::string dotted(std::string_view parent, std::string_view key) {
  std::string path(parent);
  path += '.';
  append_toml_key(path, key);
  return path;
}

// The header is always written, even when no field is set, so an empty settings table still
// appears in the text.
void write_settings(DocumentText& out, const std::string& path, const FeatureSettings& settings) {
  out.header(path);
  if (settings.template_) out.entry("template", string_text(*settings.template_));
  if (settings.target) out.entry("target", string_text(*settings.target));
  if (settings.disabled) out.entry("disabled", *settings.disabled ? "true" : "false");
  if (settings.variables) {
    out.entry("variables", inline_table_text(*settings.variables, string_text));
  }
  if (settings.hash) out.entry("hash", string_text(*settings.hash));
}

void write_providers(DocumentText& out, const Providers& providers) {
  // With no providers the loop writes nothing, so this bare header is what keeps the `providers`
  // key in the document.
  if (providers.empty()) out.header("providers");  // present, though empty
  for (const auto& [name, features] : providers) {
    const std::string path = dotted("providers", name);
    bool any = false;
    // Kinds follow FEATURES_KEY_ORDER, not the enum order, so a provider's mcp settings come
    // before its commands.
    for (const core::features::FeatureKind kind : core::features::FEATURES_KEY_ORDER) {
      if (const auto& settings = settings_of(features, kind)) {
        write_settings(out, dotted(path, core::features::features_key(kind)), *settings);
        any = true;
      }
    }
    // Without any settings table nothing else names this provider, so its header alone records it.
    if (!any) out.header(path);  // keeps a provider without settings
  }
}

void write_variables(DocumentText& out, const StringMap& variables) {
  out.header("variables");
  for (const auto& [name, value] : variables)
    out.entry(name, string_text(value));
}

std::string mode_text(FeatureMode mode) {
  return string_text(feature_mode_text(mode));
}

void write_feature_maps(DocumentText& out, const FeatureMaps& feature_maps) {
  // As with providers, an empty map still gets its header so the key stays present.
  if (feature_maps.empty()) out.header("feature-maps");
  for (const auto& [name, entry] : feature_maps) {
    out.header(dotted("feature-maps", name));
    if (entry.mode) out.entry("mode", mode_text(*entry.mode));
    if (entry.mode_override) {
      out.entry("mode-override", inline_table_text(*entry.mode_override, mode_text));
    }
  }
}

template <class Document>
std::string document_text(const Document& config) {
  DocumentText out;
  if (config.schema) out.entry("schema", string_text(*config.schema));
  // A null from features_of leaves the `features` key out.
  if (const StringSet* features = features_of(config)) {
    out.entry("features", string_array_text(*features));
  }
  if (config.targets) out.entry("targets", string_array_text(*config.targets));
  if (config.providers) write_providers(out, *config.providers);
  if (config.variables) write_variables(out, *config.variables);
  if (config.feature_maps) write_feature_maps(out, *config.feature_maps);
  return out.take();
}

template <class Document>
std::string document_to_toml(const Document& config) {
  // Any error thrown inside, the UTF-8 error included, is reported under the serialize message.
  return with_context("unable to serialize configuration to TOML", [&] {
    std::string text = document_text(config);
    // A TOML file is UTF-8: one that is not cannot be read back.
    if (!utils::text::is_valid_utf8(text)) {
      throw Error("cannot write text that is not valid UTF-8 as TOML");
    }
    return text;
  });
}

}  // namespace

std::string config_to_toml(const GlobalConfig& config) {
  return document_to_toml(config);
}

std::string config_to_toml(const LocalConfig& config) {
  return document_to_toml(config);
}

}  // namespace fennowick::core::config
