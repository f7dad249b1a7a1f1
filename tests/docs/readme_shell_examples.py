"""README's shell examples, run as printed against the built program.

Usage: readme_shell_examples.py README PROGRAM

Every line of README that starts with "$ " (after its indentation) is a command; the lines after it,
up to the next command or the end of the indented block, are what it prints (standard output and
standard error as a terminal shows them together). The commands of a block run one after another
in one temporary folder, where build/effrad is PROGRAM, as after README's set-up:
- "cat FILE" of a file not there yet shows the file the example reads: it is written with the text
  shown, so the example has its input;
- "echo $?" shows the status of the command before it; a command not followed by one must end
  with status 0;
- a command with lines shown after it must print exactly them; without, only its status counts.
"""

import os
import subprocess
import sys
import tempfile


def blocks(readme):
    """The indented blocks holding commands: lists of (line number, command, shown lines)."""
    found, current, in_fence = [], [], False
    for number, raw in enumerate(readme.splitlines(), 1):
        if raw.startswith("```"):
            in_fence = not in_fence
        line = raw.strip()
        indented = raw.startswith("    ") and not in_fence
        if indented and line.startswith("$ "):
            current.append((number, line[2:], []))
        elif indented and current:
            current[-1][2].append(raw[4:])
        elif current:
            found.append(current)
            current = []
    if current:
        found.append(current)
    return found


def main():
    readme_path, program = sys.argv[1], os.path.abspath(sys.argv[2])
    with open(readme_path, encoding="utf-8") as f:
        readme = f.read()
    failures, commands = [], 0
    for block in blocks(readme):
        with tempfile.TemporaryDirectory() as folder:
            os.mkdir(os.path.join(folder, "build"))
            os.symlink(program, os.path.join(folder, "build", "effrad"))
            status = None
            for index, (number, command, shown) in enumerate(block):
                commands += 1
                words = command.split()
                if words[0] == "cat" and len(words) == 2 and not os.path.exists(
                        os.path.join(folder, words[1])):
                    with open(os.path.join(folder, words[1]), "w", encoding="utf-8") as f:
                        f.write("".join(s + "\n" for s in shown))
                    status = 0
                    continue
                if command == "echo $?":
                    if [str(status)] != shown:
                        failures.append(f"README.md:{number}: the status before is {status}, "
                                        f"README shows {shown}")
                    continue
                run = subprocess.run(["bash", "-c", command], cwd=folder, stdin=subprocess.DEVNULL,
                                     stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                                     env=dict(os.environ, LC_ALL="C.UTF-8"), timeout=60)
                status = run.returncode
                output = run.stdout.decode("utf-8", "replace").splitlines()
                if shown and output != shown:
                    failures.append(f"README.md:{number}: `{command}` printed\n"
                                    + "\n".join(output) + "\nREADME shows\n" + "\n".join(shown))
                following = block[index + 1][1] if index + 1 < len(block) else None
                if status != 0 and following != "echo $?":
                    failures.append(f"README.md:{number}: `{command}` ended with status {status}")
    if commands == 0:
        failures.append("README.md: no shell example found")
    for failure in failures:
        print(failure, file=sys.stderr)
    print(f"{commands} commands of README, {len(failures)} failures")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
