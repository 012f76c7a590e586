/*
 * Makes the symbolic links of link mode: the ignore target to `.agentignore`, a skill target to
 * its `SKILL.md`, then every other regular file of the skill's folder beside it. Each link goes
 * through `place_link`, which in a dry run only asks the gate whether the path would pass.
 * `ExtraWalk` walks the skill folder recursively and mirrors its sub-folders under the target's
 * folder. It keeps the real paths of the folders it is in, so links that lead back are linked, not
 * walked.
 */
#include "cli/deploy/links.hpp"

#include <fmt/format.h>

#include "platform/platform.hpp"
#include "utils/fs.hpp"
#include "utils/path.hpp"

namespace fennowick::cli::deploy {
namespace {

namespace fs = std::filesystem;
using core::features::skill::Skill;

// Outer message of every failure to name a skill's source path.
constexpr const char* SOURCE_CONTEXT = "unable to resolve source path for symlink";

// The name becomes a path component under the skills directory; ".." anywhere in it is
// refused, as in a..b.
void check_skill_name(const std::string& name) {
  if (!utils::path::is_plain_component(name) || name.find("..") != std::string::npos) {
    throw_with_cause(SOURCE_CONTEXT, Error("invalid skill name for source path"));
  }
}

// A link replaces whatever stands at its path, through the gate: never a source, never
// through a link out of the workspace. A dry run only asks whether it would pass.
void place_link(const fs::path& source, const fs::path& link, bool dry_run,
                const utils::gate::Gate& gate, utils::gate::Origin origin,
                const std::string& context) {
  // The dry-run check resolves `link` without following it or creating any folder, so a refusal
  // shows as it would in a real run.
  if (!dry_run) return with_context(context, [&] { gate.symlink(source, link, origin); });
  try {
    gate.resolve(link, origin, utils::gate::Follow::no, utils::gate::MakeFolders::no);
  } catch (const utils::gate::MissingFolder&) {
    // A folder the link would make: nothing there to refuse yet.
  }
}

void make_link(const fs::path& source, const fs::path& link, const DeployContext& ctx,
               utils::gate::Origin origin) {
  place_link(source, link, ctx.dry_run, ctx.gate, origin,
             fmt::format("unable to symlink {} -> {}", source.string(), link.string()));
}

// `message` holds one `{}` for the path; the error code becomes the cause.
fs::path canonical_or(const fs::path& p, const char* message) {
  std::error_code ec;
  fs::path result = fs::canonical(p, ec);
  if (ec)
    throw_with_cause(fmt::format(fmt::runtime(message), p.string()), utils::fs::system_error(ec));
  return result;
}

void link_extra_files(const Skill& skill, const fs::path& link, const fs::path& skip,
                      const DeployContext& ctx, utils::gate::Origin origin, DeployReport& report) {
  // Without a skills directory there are no extra files to link, and no error is raised.
  std::optional<fs::path> skills_dir;
  try {
    skills_dir = utils::path::require_dir(ctx.application_dir / utils::path::SKILLS_DIR_NAME);
  } catch (const std::exception&) {
    return;
  }
  const fs::path target_dir = link.parent_path();
  // Extra files go in the folder that holds the target link.
  if (target_dir.empty()) throw Error("symlink target path has no parent directory");
  const auto links =
      link_skill_extra_files(*skills_dir / utils::path::from_utf8(skill.metadata.name), target_dir,
                             skip, ctx.dry_run, ctx.gate, origin);
  // Each extra link counts as written, like the main link recorded in `link_skill`, and gets no
  // cache entry.
  report.written += links.size();
  for (const fs::path& extra : links) {
    report.linked.push_back(extra);
    if (ctx.dry_run) report.plan.push_back({extra, {engine::deploy_report::PlanAction::Symlink{}}});
  }
}

// The walk of a skill's folder; `walking` holds the real paths of the folders it is in.
struct ExtraWalk {
  const fs::path& root;
  const fs::path& target_root;
  const fs::path& skip;
  bool dry_run;
  const utils::gate::Gate& gate;
  utils::gate::Origin origin;
  std::vector<fs::path>& out;
  std::vector<fs::path> walking{};

  void link_entry(const fs::path& p, const fs::path& link) {
    const std::string context =
        fmt::format("unable to symlink extra file {} -> {}", p.string(), link.string());
    place_link(p, link, dry_run, gate, origin, context);
    out.push_back(link);
  }

  // Into the skill's folder, or onto a folder the walk is in or one above it: walking it
  // would repeat the tree, or never end.
  bool leads_back(const fs::path& real) const {
    if (utils::path::relative_path(real, root)) return true;
    for (const fs::path& folder : walking) {
      if (utils::path::relative_path(folder, real)) return true;
    }
    return false;
  }

  void make_dir(const fs::path& link) const {
    if (dry_run) return;
    with_context(fmt::format("unable to create target dir {}", link.string()),
                 [&] { gate.make_folders(link, origin); });
  }

  // `dir` is the path as listed and `real_dir` its real path; an entry's real path is built from
  // `real_dir` and its name unless the entry is itself a link.
  void walk(const fs::path& dir, const fs::path& real_dir) {
    walking.push_back(real_dir);
    std::error_code ec;
    fs::directory_iterator it(dir, ec);
    for (; !ec && it != fs::directory_iterator(); it.increment(ec)) {
      const fs::path p = it->path();
      // `skip` is the `SKILL.md` that the target itself links to.
      if (p == skip) continue;
      const std::optional<std::string> rel = utils::path::relative_path(p, root);
      if (!rel) throw relative_path_error();
      const fs::path link = target_root / utils::path::from_utf8(*rel);
      std::error_code kind_ec;
      // An entry that these tests find to be neither a folder nor a regular file is passed over.
      if (fs::is_directory(p, kind_ec)) {
        fs::path real = real_dir / p.filename();
        if (utils::fs::is_link(p)) {
          // A folder link is resolved to its real target; if that fails, or the target leads back,
          // the entry becomes one link instead of a walked folder.
          real = platform::resolve_links(p, kind_ec);
          if (kind_ec || leads_back(real)) {
            link_entry(p, link);
            continue;
          }
        }
        // The mirrored folder is made before its entries are linked into it; a dry run makes none.
        make_dir(link);
        walk(p, real);
      } else if (fs::is_regular_file(p, kind_ec)) {
        link_entry(p, link);
      }
    }
    // Iteration stops at the first listing error, which ends the walk.
    if (ec) throw utils::fs::system_error(ec);
    walking.pop_back();
  }
};

}  // namespace

fs::path ignore_link_source(const DeployContext& ctx) {
  return ctx.application_dir / utils::path::AGENT_IGNORE_FILE_NAME;
}

fs::path skill_source_file(const Skill& skill, const DeployContext& ctx) {
  check_skill_name(skill.metadata.name);
  return ctx.application_dir / utils::path::SKILLS_DIR_NAME /
         utils::path::from_utf8(skill.metadata.name) / "SKILL.md";
}

fs::path skill_link_source(const Skill& skill, const DeployContext& ctx) {
  const fs::path file = skill_source_file(skill, ctx);
  // Only the skills directory is checked on disk; `SKILL.md` itself is not looked at.
  with_context(SOURCE_CONTEXT, [&] {
    utils::path::require_dir(ctx.application_dir / utils::path::SKILLS_DIR_NAME);
  });
  return file;
}

void link_agent_ignore(const DeployItem<core::features::ignore::Patterns>& unit,
                       const DeployContext& ctx, DeployReport& report) {
  const fs::path& link = unit.target;
  make_link(ignore_link_source(ctx), link, ctx, target_origin(unit.settings));
  // The ignore file has no item name, so its outcome is keyed "_".
  record_outcome(unit.provider, "agent-ignore", "_", FileOutcome{FileOutcome::Symlinked{link}},
                 *ctx.cache, ctx.dry_run, report);
}

void link_skill(const DeployItem<Skill>& unit, const DeployContext& ctx, DeployReport& report) {
  const fs::path source = skill_link_source(unit.item, ctx);
  const fs::path& link = unit.target;
  const utils::gate::Origin origin = target_origin(unit.settings);
  // The main link is made and recorded before the extra files, so the extras follow it in
  // `report.linked`.
  make_link(source, link, ctx, origin);
  record_outcome(unit.provider, "skill", unit.item.metadata.name,
                 FileOutcome{FileOutcome::Symlinked{link}}, *ctx.cache, ctx.dry_run, report);
  link_extra_files(unit.item, link, source, ctx, origin, report);
}

std::vector<fs::path> link_skill_extra_files(const fs::path& source_dir, const fs::path& target_dir,
                                             const fs::path& skip, bool dry_run,
                                             const utils::gate::Gate& gate,
                                             utils::gate::Origin origin) {
  // Both paths must resolve on disk; the walk's entries are compared under the resolved `root`.
  const fs::path root = canonical_or(source_dir, "unable to canonicalize source dir {}");
  canonical_or(skip, "unable to canonicalize skip path {}");
  // The entry as the walk meets it: a `SKILL.md` that is itself a link is skipped as well.
  const fs::path walked_skip =
      canonical_or(skip.parent_path(), "unable to canonicalize skip path {}") / skip.filename();
  std::vector<fs::path> links;
  // Example: skills at /app/skills that resolve to /data/skills give root /data/skills/x and
  // walked skip /data/skills/x/SKILL.md, which matches the walk's entry even when that `SKILL.md`
  // is itself a link.
  link_extra_dir(root, root, target_dir, walked_skip, dry_run, gate, origin, links);
  return links;
}

void link_extra_dir(const fs::path& root, const fs::path& dir, const fs::path& target_root,
                    const fs::path& skip, bool dry_run, const utils::gate::Gate& gate,
                    utils::gate::Origin origin, std::vector<fs::path>& out) {
  ExtraWalk walk{root, target_root, skip, dry_run, gate, origin, out};
  std::error_code ec;
  // When `dir` cannot be resolved, the walk takes it as its own real path.
  const fs::path real_dir = fs::canonical(dir, ec);
  walk.walk(dir, ec ? dir : real_dir);
}

Error relative_path_error() {
  return Error("unable to compute relative path for extra file");
}

}  // namespace fennowick::cli::deploy
