#!/usr/bin/env python3
"""Writes the deploy benchmark's workspace: commands, template-mode skills, an MCP file,
an instruction, an ignore file and eight providers whose templates are local files.

Usage: generate.py <dir> [--commands N] [--skills N]

<dir>/ws is the workspace (its .fennowick holds the sources and the templates), <dir>/seed
holds the files that exist in the workspace before the first deploy (a JSON settings file
one provider merges into). The same arguments always give the same bytes.
"""

import argparse
import json
import random
from pathlib import Path

WORDS = (
    "review refactor test deploy build lint format explain document migrate audit profile "
    "trace release index cache parse render schema query plan batch stream merge split "
    "check verify bundle publish sync scan patch fetch"
).split()

CATEGORIES = ["code", "docs", "ops", "testing", "security", "data"]

SKILL_MD = (
    "---\nname: {{skill.name}}\ndescription: {{{json skill.description}}}\n---\n\n"
    "{{{skill.content}}}\n"
)

IGNORE_LINES = "{{#each ignore.patterns}}{{this}}\n{{/each}}"
MCP_SERVERS_JSON = (
    '{\n  "mcpServers": {\n'
    "{{#each mcp.servers}}"
    '    "{{@key}}": {{{json this}}}{{#unless @last}},{{/unless}}\n'
    "{{/each}}"
    "  }\n}\n"
)

# Provider templates of the shapes agent tools read: Markdown with front matter, JSON built
# with `each` and `json`, TOML through `toml`, YAML through `yaml`.
TEMPLATES = {
    "alpha": {
        "command": (
            "---\n"
            "description: {{{json command.description}}}\n"
            "{{#if command.tags}}allowed-tools: {{{json command.tags}}}\n{{/if}}"
            "---\n\n"
            "{{{command.content}}}\n"
        ),
        "skill": (
            "---\n"
            "name: {{skill.name}}\n"
            "description: {{{json skill.description}}}\n"
            "{{#ifDefined skill.allowed-tools}}allowed-tools: {{skill.allowed-tools}}\n"
            "{{/ifDefined}}"
            "---\n\n"
            "{{{skill.content}}}\n"
        ),
        "mcp": MCP_SERVERS_JSON,
        "instruction": "# {{var.project}}\n\n{{{instruction.content}}}\n",
        "agent-ignore": IGNORE_LINES,
    },
    "bravo": {
        "command": (
            "---\ndescription: {{{json command.description}}}\n"
            "argument-hint: [{{command.category}}]\n---\n{{{command.content}}}\n"
        ),
        "mcp": (
            "{{#each mcp.servers}}"
            "[mcp_servers.{{@key}}]\n"
            "{{#ifEq type \"stdio\"}}"
            "command = {{{json command}}}\nargs = {{{json args}}}\n"
            "{{else}}url = {{{json url}}}\n{{/ifEq}}"
            "{{#if env}}\n[mcp_servers.{{@key}}.env]\n{{{toml env}}}{{/if}}"
            "\n"
            "{{/each}}"
        ),
        "instruction": "<!-- {{var.agent_name}} -->\n{{{instruction.content}}}\n",
        "skill": SKILL_MD,
        "agent-ignore": IGNORE_LINES,
    },
    "charlie": {
        "command": (
            "description = {{{json command.description}}}\n"
            "prompt = {{{json command.content}}}\n"
        ),
        "mcp": (
            '{"mcpServers": { '
            "{{#each mcp.servers}}"
            '"{{@key}}": {{{json this}}}{{#unless @last}},{{/unless}}'
            "{{/each}}"
            # Not "}}}}": the engine reads "}}}" there as the close of the each tag.
            " }}\n"
        ),
        "instruction": "<!-- {{var.agent_name}} -->\n{{{instruction.content}}}\n",
        "skill": SKILL_MD,
        "agent-ignore": IGNORE_LINES,
    },
    "delta": {
        "command": "{{{command.content}}}\n",
        "skill": SKILL_MD,
        "mcp": MCP_SERVERS_JSON,
        "instruction": (
            "---\ndescription: Project rules\nalwaysApply: true\n---\n\n"
            "{{{instruction.content}}}\n"
        ),
        "agent-ignore": IGNORE_LINES,
    },
    "echo": {
        "command": (
            "---\nmode: agent\ndescription: {{{json command.description}}}\n---\n\n"
            "{{{command.content}}}\n"
        ),
        "mcp": (
            '{\n  "servers": {\n'
            "{{#each mcp.servers}}"
            '    "{{@key}}": {{{json this}}}{{#unless @last}},{{/unless}}\n'
            "{{/each}}"
            "  }\n}\n"
        ),
        "instruction": "{{{instruction.content}}}\n",
        "skill": SKILL_MD,
        "agent-ignore": IGNORE_LINES,
    },
    "foxtrot": {
        "command": (
            '{\n  "name": {{{json command.name}}},\n'
            '  "description": {{{json command.description}}},\n'
            '  "category": {{{json command.category}}},\n'
            '  "tags": {{{json command.tags}}},\n'
            '  "prompt": {{{json command.content}}}\n}\n'
        ),
        "skill": "# {{skill.name}}\n\n{{skill.description}}\n\n{{{skill.content}}}\n",
        "agent-ignore": "# {{var.project}}\n{{#each ignore.patterns}}{{this}}\n{{/each}}",
        "mcp": (
            '{"mcpServers": {{{json mcp.servers}}}}\n'
        ),
        "instruction": "# Rules for {{var.project}}\n\n{{{instruction.content}}}\n",
    },
    "golf": {
        "command": (
            "# {{snake-case command.name}}\n\n> {{command.description}}\n\n"
            "{{#each command.tags}}- {{this}}\n{{/each}}\n{{{command.content}}}\n"
        ),
        "mcp": "{{{yaml mcp.servers}}}",
        "instruction": "{{{instruction.content}}}\n",
        "skill": SKILL_MD,
        "agent-ignore": IGNORE_LINES,
    },
    "hotel": {
        "command": (
            "---\ndescription: {{{json command.description}}}\nagent: build\n---\n\n"
            "{{{command.content}}}\n"
        ),
        "skill": SKILL_MD,
        "mcp": (
            '{\n  "$schema": "https://example.invalid/config.json",\n  "mcp": {\n'
            "{{#each mcp.servers}}"
            '    "{{@key}}": { '
            '{{#ifEq type "stdio"}}"type": "local", "command": {{{json command}}}, '
            '"args": {{{json args}}}'
            '{{else}}"type": "remote", "url": {{{json url}}}{{/ifEq}}'
            " }{{#unless @last}},{{/unless}}\n"
            "{{/each}}"
            "  }\n}\n"
        ),
        "instruction": "{{{instruction.content}}}\n",
        "agent-ignore": IGNORE_LINES,
    },
}

# Per provider and kind: the target path template.
TARGETS = {
    "alpha": {
        "command": "{{dir.workspace}}/.alpha/commands/{{command.name}}.md",
        "skill": "{{dir.workspace}}/.alpha/skills/{{skill.name}}/SKILL.md",
        "mcp": "{{dir.workspace}}/.mcp.json",
        "instruction": "{{dir.workspace}}/ALPHA.md",
        "agent-ignore": "{{dir.workspace}}/.alphaignore",
    },
    "bravo": {
        "command": "{{dir.workspace}}/.bravo/prompts/{{command.name}}.md",
        "mcp": "{{dir.workspace}}/.bravo/config.toml",
        "instruction": "{{dir.workspace}}/AGENTS.md",
        "skill": "{{dir.workspace}}/.bravo/skills/{{skill.name}}/SKILL.md",
        "agent-ignore": "{{dir.workspace}}/.bravoignore",
    },
    "charlie": {
        "command": "{{dir.workspace}}/.charlie/commands/{{command.name}}.toml",
        # Merged into the user's own settings file, which the seed provides.
        "mcp": "{{dir.workspace}}/.charlie/settings.json",
        # Shared with bravo, which wins the path.
        "instruction": "{{dir.workspace}}/AGENTS.md",
        "skill": "{{dir.workspace}}/.charlie/skills/{{skill.name}}/SKILL.md",
        "agent-ignore": "{{dir.workspace}}/.charlieignore",
    },
    "delta": {
        "command": "{{dir.workspace}}/.delta/commands/{{command.name}}.md",
        "skill": "{{dir.workspace}}/.delta/skills/{{skill.name}}/SKILL.md",
        "mcp": "{{dir.workspace}}/.delta/mcp.json",
        "instruction": "{{dir.workspace}}/.delta/rules/project.mdc",
        "agent-ignore": "{{dir.workspace}}/.deltaignore",
    },
    "echo": {
        "command": "{{dir.workspace}}/.echo/prompts/{{command.name}}.prompt.md",
        "mcp": "{{dir.workspace}}/.echo/mcp.json",
        "instruction": "{{dir.workspace}}/.echo/instructions.md",
        "skill": "{{dir.workspace}}/.echo/skills/{{skill.name}}/SKILL.md",
        "agent-ignore": "{{dir.workspace}}/.echoignore",
    },
    "foxtrot": {
        "command": "{{dir.workspace}}/.foxtrot/workflows/{{command.name}}.json",
        "skill": "{{dir.workspace}}/.foxtrot/skills/{{skill.name}}/SKILL.md",
        "agent-ignore": "{{dir.workspace}}/.foxtrotignore",
        "mcp": "{{dir.workspace}}/.foxtrot/mcp_config.json",
        "instruction": "{{dir.workspace}}/.foxtrot/rules.md",
    },
    "golf": {
        "command": "{{dir.workspace}}/.golf/commands/{{command.name}}.md",
        "mcp": "{{dir.workspace}}/.golf/mcp.yaml",
        "instruction": "{{dir.workspace}}/.golf/rules.md",
        "skill": "{{dir.workspace}}/.golf/skills/{{skill.name}}/SKILL.md",
        "agent-ignore": "{{dir.workspace}}/.golfignore",
    },
    "hotel": {
        "command": "{{dir.workspace}}/.hotel/command/{{command.name}}.md",
        "skill": "{{dir.workspace}}/.hotel/skill/{{skill.name}}/SKILL.md",
        "mcp": "{{dir.workspace}}/hotel.json",
        "instruction": "{{dir.workspace}}/.hotel/AGENTS.md",
        "agent-ignore": "{{dir.workspace}}/.hotelignore",
    },
}

SECTION = {
    "command": "commands",
    "skill": "skills",
    "mcp": "mcp",
    "instruction": "instructions",
    "agent-ignore": "ignore",
}

AGENT_NAMES = {
    "alpha": "Alpha",
    "bravo": "Bravo",
    "charlie": "Charlie",
    "delta": "Delta",
    "echo": "Echo",
    "foxtrot": "Foxtrot",
    "golf": "Golf",
    "hotel": "Hotel",
}


def toml_string(text):
    return json.dumps(text)


def config_toml():
    lines = [
        "schema = 'https://example.invalid/config.schema.json'",
        "features = ['command', 'skill', 'mcp', 'instruction', 'agent-ignore']",
        "targets = [" + ", ".join(f"'{p}'" for p in TEMPLATES) + "]",
        "",
        "[variables]",
        "project = 'Fennowick Bench'",
        "team = 'platform'",
        "agent_name = 'the agent'",
        "",
        "[feature-maps.skill]",
        "mode = 'template'",
        "",
        "[feature-maps.agent-ignore]",
        "mode = 'template'",
        "",
    ]
    for provider, kinds in TEMPLATES.items():
        for kind, target in TARGETS[provider].items():
            lines.append(f"[providers.{provider}.{SECTION[kind]}]")
            if kind in kinds:
                template = "{{dir.application}}/templates/" + f"{provider}/{kind}.hbs"
                lines.append(f"template = {toml_string(template)}")
            lines.append(f"target = {toml_string(target)}")
            if kind == "command":
                lines.append(f"variables = {{ agent_name = '{AGENT_NAMES[provider]}' }}")
            lines.append("")
    return "\n".join(lines)


def sentence(rng, words):
    return " ".join(rng.choice(WORDS) for _ in range(words)).capitalize() + "."


def paragraph(rng, sentences):
    return " ".join(sentence(rng, rng.randint(6, 14)) for _ in range(sentences))


def command_text(rng, index):
    verb = WORDS[index % len(WORDS)]
    name = f"{verb}-{index:05d}"
    tags = rng.sample(WORDS, rng.randint(1, 4))
    body = [
        f"Use {{{{var.agent_name}}}} to {verb} the {{{{var.project}}}} code of the "
        f"{{{{var.team}}}} team.",
        "",
        paragraph(rng, rng.randint(2, 5)),
        "",
        "## Steps",
        "",
    ]
    body += [f"{i + 1}. {sentence(rng, rng.randint(5, 10))}" for i in range(rng.randint(3, 7))]
    body += [
        "",
        "Work in `{{dir.workspace}}` and report to {{env.report_channel}}.",
        "",
        "```sh",
        f"make {verb} ARGS=\"$ARGUMENTS\"",
        "```",
    ]
    front = [
        "---",
        f"name: {name}",
        f"description: {sentence(rng, rng.randint(4, 9))}",
        f"category: {rng.choice(CATEGORIES)}",
        "tags:",
    ] + [f"  - {tag}" for tag in tags] + ["---", ""]
    return name, "\n".join(front + body) + "\n"


def skill_text(rng, index):
    name = f"skill-{WORDS[index % len(WORDS)]}-{index:04d}"
    front = [
        "---",
        f"name: {name}",
        f"description: {sentence(rng, rng.randint(6, 12))}",
        "license: MIT",
        "allowed-tools: Read, Grep, Bash",
        "metadata:",
        f"  owner: {rng.choice(WORDS)}",
        "  version: '1.0'",
        "---",
        "",
    ]
    body = [
        f"# {name}",
        "",
        "For {{var.project}} ({{var.team}}).",
        "",
        paragraph(rng, rng.randint(4, 10)),
        "",
        "## When to use",
        "",
    ] + [f"- {sentence(rng, rng.randint(4, 9))}" for _ in range(rng.randint(2, 6))]
    return name, "\n".join(front + body) + "\n"


def mcp_text(rng, servers):
    entries = []
    for i in range(servers):
        name = f"server-{i:02d}"
        if i % 4 == 3:
            entries.append(
                f"    '{name}': {{ type: 'http', url: 'https://mcp{i}.example.invalid/mcp', "
                f"headers: {{ Authorization: 'Bearer {{{{env.token}}}}' }} }},"
            )
            continue
        args = ", ".join(f"'{rng.choice(WORDS)}'" for _ in range(rng.randint(1, 4)))
        env = ""
        if i % 3 == 0:
            env = f", env: {{ API_HOST: '{{{{env.api_host}}}}', LEVEL: '{i}' }}"
        entries.append(
            f"    // {sentence(rng, 5)}\n"
            f"    '{name}': {{ type: 'stdio', command: 'npx', args: ['-y', {args}]{env} }},"
        )
    return (
        "// MCP servers of the benchmark workspace\n{\n"
        "  $schema: 'https://example.invalid/mcp.schema.json',\n"
        "  servers: {\n" + "\n".join(entries) + "\n  },\n}\n"
    )


def write(path, text):
    path.parent.mkdir(parents=True, exist_ok=True)
    path.write_text(text, encoding="utf-8")


def generate(out, commands, skills):
    rng = random.Random(17)
    app = out / "ws" / ".fennowick"
    write(app / "config.toml", config_toml())
    for provider, kinds in TEMPLATES.items():
        for kind, text in kinds.items():
            write(app / "templates" / provider / f"{kind}.hbs", text)
    for i in range(commands):
        name, text = command_text(rng, i)
        write(app / "commands" / f"{name}.md", text)
    for i in range(skills):
        name, text = skill_text(rng, i)
        write(app / "skills" / name / "SKILL.md", text)
        if i % 25 == 0:
            write(app / "skills" / name / "scripts" / "run.sh", "#!/bin/sh\necho run\n")
            write(app / "skills" / name / "references" / "guide.md", paragraph(rng, 6) + "\n")
    write(app / "mcp.jsonc", mcp_text(rng, 20))
    write(
        app / "INSTRUCTIONS.md",
        "# Working on {{var.project}}\n\n" + "\n\n".join(paragraph(rng, 5) for _ in range(8)),
    )
    write(app / ".agentignore", "".join(f"{p}\n" for p in
                                        [".env", "secrets/", "*.pem", "node_modules/",
                                         "dist/", "coverage/", "*.log", "tmp/"]))
    write(app / ".env", "REPORT_CHANNEL=#bench\nAPI_HOST=api.example.invalid\nTOKEN=t0k3n\n")
    # The user's own settings, which the charlie provider merges its servers into.
    write(out / "seed" / ".charlie" / "settings.json",
          json.dumps({"theme": "dark", "telemetry": False, "editor": {"tabSize": 2}}, indent=2)
          + "\n")


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("dir", type=Path)
    parser.add_argument("--commands", type=int, default=1000)
    parser.add_argument("--skills", type=int, default=200)
    args = parser.parse_args()
    generate(args.dir, args.commands, args.skills)


if __name__ == "__main__":
    main()
