#include "cli/deploy/links.hpp"

#include <fmt/format.h>

#include "core/features/traits.hpp"
#include "utils/fs.hpp"
#include "utils/json.hpp"
#include "utils/path.hpp"

namespace fennowick::cli::deploy {
namespace {

namespace fs = std::filesystem;
using core::features::skill::Skill;

constexpr const char* SOURCE_CONTEXT = "unable to resolve source path for symlink";

// The name becomes a path component under the skills directory.
void check_skill_name(const std::string& name) {
  if (!utils::path::is_plain_component(name)) {
    throw_with_cause(SOURCE_CONTEXT, Error("invalid skill name for source path"));
  }
}

void make_link(const fs::path& source, const fs::path& link, const DeployContext& ctx) {
  if (ctx.dry_run) return;
  with_context(
      [&] { return fmt::format("unable to symlink {} -> {}", source.string(), link.string()); },
      [&] { utils::fs::symlink(source, link); });
}

fs::path canonical_or(const fs::path& p, const char* message) {
  std::error_code ec;
  fs::path result = fs::canonical(p, ec);
  if (ec)
    throw_with_cause(fmt::format(fmt::runtime(message), p.string()), utils::fs::system_error(ec));
  return result;
}

void link_extra_files(const Skill& skill, const fs::path& link, const fs::path& skip,
                      const DeployContext& ctx, DeployReport& report) {
  std::optional<fs::path> skills_dir;
  try {
    skills_dir = utils::path::require_dir(ctx.application_dir / utils::path::SKILLS_DIR_NAME);
  } catch (const std::exception&) {
    return;
  }
  const fs::path target_dir = link.parent_path();
  if (target_dir.empty()) throw Error("symlink target path has no parent directory");
  const auto links =
      link_skill_extra_files(*skills_dir / skill.metadata.name, target_dir, skip, ctx.dry_run);
  report.written += links.size();
  for (const fs::path& extra : links) {
    report.linked.push_back(extra);
    if (ctx.dry_run) report.plan.push_back({extra, {utils::deploy_report::PlanAction::Symlink{}}});
  }
}

}  // namespace

void link_agent_ignore(const DeployItem<core::features::ignore::Patterns>& unit,
                       const DeployContext& ctx, DeployReport& report) {
  const fs::path source = ctx.application_dir / utils::path::AGENT_IGNORE_FILE_NAME;
  const fs::path& link = unit.target;
  make_link(source, link, ctx);
  record_outcome(unit.provider, "agent-ignore", "_", FileOutcome{FileOutcome::Symlinked{link}},
                 *ctx.cache, ctx.dry_run, report);
}

void link_skill(const DeployItem<Skill>& unit, const DeployContext& ctx, DeployReport& report) {
  const std::string& name = unit.item.metadata.name;
  check_skill_name(name);
  const fs::path source = with_context(SOURCE_CONTEXT, [&] {
    return utils::path::require_dir(ctx.application_dir / utils::path::SKILLS_DIR_NAME) / name /
           "SKILL.md";
  });
  const fs::path& link = unit.target;
  make_link(source, link, ctx);
  record_outcome(unit.provider, "skill", name, FileOutcome{FileOutcome::Symlinked{link}},
                 *ctx.cache, ctx.dry_run, report);
  link_extra_files(unit.item, link, source, ctx, report);
}

std::vector<fs::path> link_skill_extra_files(const fs::path& source_dir, const fs::path& target_dir,
                                             const fs::path& skip, bool dry_run) {
  const fs::path root = canonical_or(source_dir, "unable to canonicalize source dir {}");
  const fs::path canonical_skip = canonical_or(skip, "unable to canonicalize skip path {}");
  std::vector<fs::path> links;
  link_extra_dir(root, root, target_dir, canonical_skip, dry_run, links);
  return links;
}

void link_extra_dir(const fs::path& root, const fs::path& dir, const fs::path& target_root,
                    const fs::path& skip, bool dry_run, std::vector<fs::path>& out) {
  std::error_code ec;
  fs::directory_iterator it(dir, ec);
  for (; !ec && it != fs::directory_iterator(); it.increment(ec)) {
    const fs::path p = it->path();
    if (p == skip) continue;
    const std::optional<std::string> rel = utils::path::relative_path(p, root);
    if (!rel) throw relative_path_error();
    const fs::path link = target_root / *rel;
    std::error_code kind_ec;
    if (fs::is_directory(p, kind_ec)) {
      if (!dry_run) {
        std::error_code made;
        fs::create_directories(link, made);
        if (made) {
          throw_with_cause(fmt::format("unable to create target dir {}", link.string()),
                           utils::fs::system_error(made));
        }
      }
      link_extra_dir(root, p, target_root, skip, dry_run, out);
    } else if (fs::is_regular_file(p, kind_ec)) {
      if (!dry_run) {
        with_context(
            [&] {
              return fmt::format("unable to symlink extra file {} -> {}", p.string(),
                                 link.string());
            },
            [&] { utils::fs::symlink(p, link); });
      }
      out.push_back(link);
    }
  }
  if (ec) throw utils::fs::system_error(ec);
}

Error relative_path_error() {
  return Error("unable to compute relative path for extra file");
}

}  // namespace fennowick::cli::deploy
