#include "templates/renderer.hpp"

#include <mutex>

#include <fmt/format.h>
#include <handlebars/engine.hpp>
#include <handlebars/error.hpp>

#include "engine/edited_file.hpp"
#include "engine/merge_changes.hpp"
#include "engine/staged_writes.hpp"
#include "platform/platform.hpp"
#include "templates/variables.hpp"
#include "utils/error.hpp"
#include "utils/fs.hpp"
#include "utils/hash.hpp"
#include "utils/json.hpp"
#include "utils/logs.hpp"
#include "utils/merge.hpp"

namespace fennowick::templates::renderer {
namespace {

// The configuration files are TOML, and a path is a path: neither is HTML.
constexpr hbs::RenderOptions CONFIGURATION{.escape = hbs::Escape::none,
                                           .partials = hbs::RegisteredPartials::visible,
                                           .output_limit = OUTPUT_BUDGET};
constexpr hbs::RenderOptions PATH{.escape = hbs::Escape::none,
                                  .partials = hbs::RegisteredPartials::hidden,
                                  .output_limit = OUTPUT_BUDGET};
// Item texts and provider templates, which the registry may write, never reach the
// configuration files (a local.config.toml holds secrets).
constexpr hbs::RenderOptions CONTENT{.escape = hbs::Escape::html,
                                     .partials = hbs::RegisteredPartials::hidden,
                                     .output_limit = OUTPUT_BUDGET};

std::string render_in(const variables::Templater& templater, const TemplateSource& source,
                      const Json& context, const hbs::RenderOptions& content_options) {
  const hbs::Engine& engine = templater.engine();
  try {
    if (const auto* name = std::get_if<TemplateSource::Name>(&source.value)) {
      return engine.render(name->name, context, CONFIGURATION);
    }
    if (const auto* compiled = std::get_if<TemplateSource::Compiled>(&source.value)) {
      return engine.render(compiled->compiled, context, content_options);
    }
    const std::string_view text = std::get<TemplateSource::Inline>(source.value).text;
    const hbs::Template compiled =
        templater.inline_templates().get(text, [&] { return hbs::Template::compile(text); });
    return engine.render(compiled, context, content_options);
  } catch (const hbs::Error& error) {
    throw Error(error.what());
  }
}

namespace deploy_report = engine::deploy_report;
using deploy_report::FileOutcome;

// Named after its setting, so that its errors say which template failed.
hbs::Template compile(std::string_view text, const std::string& setting) {
  try {
    return hbs::Template::compile(text, setting);
  } catch (const hbs::Error& error) {
    throw Error(error.what());
  }
}
namespace fs = std::filesystem;

std::string load_template_text(const TargetRequest& request, const std::string& setting) {
  if (setting.starts_with("https://") || setting.starts_with("http://")) {
    return remote::fetch(setting, request.policy);
  }
  const fs::path file = utils::path::from_utf8(setting);
  if (!utils::fs::exists(file)) {
    throw Error(
        fmt::format("Template file not found for {} provider at {}", request.provider, setting));
  }
  return with_context([&] { return fmt::format("failed to read file in {}", setting); },
                      [&] { return utils::fs::read_to_string(file); });
}

/// What stands at the target, as far as the unit looked before reading it.
enum class AtTarget {
  /// Not looked at (the kinds that never link), or not to be seen.
  unseen,
  /// No link.
  plain,
  /// The link an earlier link-mode deploy left there (its own text leads to the source link
  /// mode points to): it is removed and the file written in its place.
  old_link,
  /// Any other link.
  link,
};

// Costs one look at the target for the kinds that link, none for the others.
AtTarget look_at_target(const TargetRequest& request) {
  const fs::path& target = request.target;
  if (!request.link_source) return AtTarget::unseen;
  std::error_code ec;
  const platform::EntryKind kind = platform::entry_kind(target, ec);
  if (ec) return AtTarget::unseen;
  if (kind != platform::EntryKind::link) return AtTarget::plain;
  const fs::path landing =
      with_context([&] { return fmt::format("failed to write file in {}", target.string()); },
                   [&] { return request.sources.real_landing(target); });
  const fs::path source = platform::resolve_links(*request.link_source, ec);
  return !ec && source == landing ? AtTarget::old_link : AtTarget::link;
}

// What a dry run plans must be a change the gate lets through: the write through the target's
// links, or the removal of the old link. Looked at only once a change is certain, since a file
// left as it is changes nothing wherever it leads; a real run's write asks the gate itself.
void refuse_out_of_bounds(const TargetRequest& request, AtTarget at) {
  namespace gate = utils::gate;
  try {
    if (at == AtTarget::old_link) {
      request.gate.resolve(request.target, request.origin, gate::Follow::no, gate::MakeFolders::no);
    } else {
      request.gate.resolve_file(request.target, request.origin, gate::MakeFolders::no);
    }
  } catch (const gate::MissingFolder&) {
    // A folder the write would make: nothing there to refuse yet.
  }
}

/// What the target file should hold, whether it came from a merge, and what the cache records
/// of that (`CacheEntry::merge`).
struct Content {
  std::string text;
  bool merged = false;
  std::optional<std::string> merge_record;
  /// What the merge changed (`CacheEntry::merged`).
  std::optional<std::string> changes{};
  /// The file as the merge read it; none when it read an earlier unit's waiting write.
  std::optional<engine::staged_writes::Snapshot> made_from{};
};

// A merge into the file this deploy's own earlier rendering left, and nothing else, is still
// the deploy's own file: undeploy may then delete it whole without rendering again.
std::optional<std::string> merge_record(const TargetRequest& request,
                                        std::optional<utils::merge::MergeFormat> format,
                                        bool merged, const std::string* existing) {
  if (!format) return std::nullopt;
  const auto& cached = request.cached;
  const bool own = !merged || (existing && cached && cached->merge == deploy_report::MERGE_NONE &&
                               utils::hash::sha256_hex(*existing) == cached->hash);
  if (own) return std::string(deploy_report::MERGE_NONE);
  return std::string(utils::merge::format_name(*format));
}

// What earlier deploys changed in the file `existing` (none: not there); absent when that
// cannot be told, as after a record that kept no changes.
std::optional<engine::merge_changes::Changes> prior_changes(const TargetRequest& request,
                                                            const std::string* existing) {
  namespace changes = engine::merge_changes;
  const auto& cached = request.cached;
  if (!existing || !cached || cached->target != request.target.string()) return changes::Changes{};
  if (cached->merged) return changes::from_text(*cached->merged);
  if (cached->merge == deploy_report::MERGE_NONE &&
      utils::hash::sha256_hex(*existing) == cached->hash)
    return changes::all_added(request.target, *existing);
  return std::nullopt;
}

// `CacheEntry::merged` for the merge of `rendered` into `existing`; absent where the changes
// cannot be told, which leaves undeploy to the rendering.
std::optional<std::string> changes_record(const TargetRequest& request,
                                          std::optional<utils::merge::MergeFormat> format,
                                          const std::string* existing, std::string_view rendered) {
  namespace changes = engine::merge_changes;
  if (!format) return std::nullopt;
  try {
    const std::optional<changes::Changes> prior = prior_changes(request, existing);
    if (!prior) return std::nullopt;
    return changes::to_text(changes::merge(request.target, existing, rendered, *prior));
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

// The rendering as the whole file, where none was there to merge into.
Content fresh_content(const TargetRequest& request, std::optional<utils::merge::MergeFormat> format,
                      std::string rendered) {
  std::optional<std::string> changes = changes_record(request, format, nullptr, rendered);
  return Content{std::move(rendered), false, merge_record(request, format, false, nullptr),
                 std::move(changes)};
}

/// What the target holds as far as this job goes: an earlier unit's write to it that has not
/// landed yet (`from_disk` false), else the file as read; none when there is no file.
std::optional<engine::staged_writes::Snapshot> existing_content(const TargetRequest& request,
                                                                bool& from_disk) {
  const fs::path& target = request.target;
  return with_context(
      [&] { return fmt::format("failed to read existing file at {}", target.string()); },
      [&]() -> std::optional<engine::staged_writes::Snapshot> {
        from_disk = false;
        if (auto waiting = request.staged.waiting_bytes(target))
          return engine::staged_writes::Snapshot{.bytes = std::move(*waiting), .stamp = {}};
        from_disk = true;
        return engine::staged_writes::read_text_snapshot(request.gate, target, request.origin);
      });
}

/// The rendering merged into the existing target when its `format` allows, else the rendering
/// itself; a failed merge gives the merge error's text instead.
std::variant<Content, std::string> merge_into_existing(
    const TargetRequest& request, std::optional<utils::merge::MergeFormat> format,
    std::string rendered) {
  if (!format) return Content{std::move(rendered), false, {}, {}};
  bool from_disk = false;
  std::optional<engine::staged_writes::Snapshot> existing = existing_content(request, from_disk);
  if (!existing) return fresh_content(request, format, std::move(rendered));
  try {
    std::string merged = utils::merge::merge_content(request.target, existing->bytes, rendered);
    std::optional<std::string> record = merge_record(request, format, true, &existing->bytes);
    std::optional<std::string> changes =
        changes_record(request, format, &existing->bytes, rendered);
    if (!from_disk) existing.reset();
    return Content{std::move(merged), true, std::move(record), std::move(changes),
                   std::move(existing)};
  } catch (const std::exception& error) {
    return std::string(error.what());
  }
}

// The edited-file rule, unless `--force` bypasses it; an old link is replaced whatever it held.
std::optional<FileOutcome> unchanged_or_edited(const TargetRequest& request,
                                               const std::string& hash, const Content& content,
                                               AtTarget at) {
  if (request.force == Force::yes || at == AtTarget::old_link) return {};
  return engine::edited_file::judge_deploy_target(
      {.target = request.target,
       .recorded = request.cached,
       .rendered_hash = hash,
       .bytes_read = content.made_from ? &content.made_from->bytes : nullptr,
       .merged = content.merged},
      LOG_TARGET);
}

void write_target(const TargetRequest& request, const Content& content, const std::string& hash,
                  AtTarget at) {
  const fs::path& target = request.target;
  with_context([&] { return fmt::format("failed to write file in {}", target.string()); },
               [&] {
                 if (at == AtTarget::old_link) request.gate.remove(target, request.origin);
                 // A file its owner may not write stays as the user made it; a merge lands
                 // only over the file it read: a change saved meanwhile stays.
                 request.staged.write(
                     target, content.text,
                     {.origin = request.origin,
                      .lands = request.new_file_lands,
                      .read_only = engine::staged_writes::ReadOnly::keep,
                      .made_from = content.made_from ? &*content.made_from : nullptr,
                      .hash = hash});
               });
}

}  // namespace

std::string render_provider_template(const variables::Templater& templater,
                                     const TargetRequest& request) {
  if (!request.template_setting) {
    throw Error(
        fmt::format("Template config not found for provider {} (template mode requires a template)",
                    request.provider));
  }
  const std::string& setting = *request.template_setting;
  const auto context = [&] {
    return fmt::format("unable to render template content for provider '{}'", request.provider);
  };
  const hbs::Template compiled = request.templates.get(setting, [&] {
    const std::string text = load_template_text(request, setting);
    request.templates.check(setting, text);
    return with_context(context, [&] { return compile(text, setting); });
  });
  return with_context(context, [&] {
    return render(templater, TemplateSource::Compiled{compiled},
                  utils::json::merge_optional(request.var_context, request.item_context));
  });
}

FileOutcome render_to_target(const variables::Templater& templater, const TargetRequest& request) {
  std::string rendered = render_provider_template(templater, request);
  const AtTarget at = look_at_target(request);
  const bool old_link = at == AtTarget::old_link;
  // Read off the name once: a deploy asks for every unit.
  const std::optional<utils::merge::MergeFormat> format =
      utils::merge::merge_format(request.target);
  // A merge writes what it made of the file it read: no other unit may write it in between.
  std::unique_lock<std::mutex> held;
  if (!old_link && format) held = request.staged.hold(request.target);
  auto merged = old_link ? fresh_content(request, format, std::move(rendered))
                         : merge_into_existing(request, format, std::move(rendered));
  if (const auto* reason = std::get_if<std::string>(&merged)) {
    utils::logs::warning(
        LOG_TARGET, fmt::format("Skipping merge for {}: {}", request.target.string(), *reason));
    return FileOutcome{FileOutcome::MergeSkipped{request.target, *reason}};
  }
  Content& content = std::get<Content>(merged);
  const std::string hash = utils::hash::sha256_hex(content.text);
  if (auto kept = unchanged_or_edited(request, hash, content, at)) return *std::move(kept);
  if (request.dry_run == DryRun::yes) {
    refuse_out_of_bounds(request, at);
    return FileOutcome{FileOutcome::Planned{request.target, std::move(content.text)}};
  }
  write_target(request, content, hash, at);
  return FileOutcome{
      FileOutcome::Written{{hash, request.target.string(), std::move(content.merge_record),
                            std::move(content.changes)}}};
}

std::string render(const variables::Templater& templater, const TemplateSource& source,
                   std::optional<Json> extra) {
  // Only a merge needs a context of its own; otherwise the shared one is read directly.
  if (!extra) return render_in(templater, source, templater.context(), CONTENT);
  return render_in(templater, source, full_context(templater, std::move(extra)), CONTENT);
}

std::function<std::string(std::string_view name)> named_renderer(
    const variables::Templater& templater) {
  return
      [&templater](std::string_view name) { return render(templater, TemplateSource::Name{name}); };
}

Json full_context(const variables::Templater& templater, std::optional<Json> extra) {
  if (!extra) return templater.context();
  if (!extra->is_object()) return std::move(*extra);
  return utils::json::deep_merge(templater.context(), std::move(*extra));
}

std::string render_in_context(const variables::Templater& templater, const TemplateSource& source,
                              const Json& context) {
  return render_in(templater, source, context, CONTENT);
}

std::filesystem::path render_target_path(const variables::Templater& templater,
                                         std::string_view target, const Json& context) {
  return with_context("unable to render target path", [&] {
    return utils::path::from_utf8(
        render_in(templater, TemplateSource::Inline{target}, context, PATH));
  });
}

}  // namespace fennowick::templates::renderer
