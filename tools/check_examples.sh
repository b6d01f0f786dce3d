#!/usr/bin/env bash
# Runs every example command of a built manual page's EXAMPLES section on a
# fresh copy of the sample area and checks the exit code the page gives it.
# Each example is a .nf/.fi block after a comment line
#   .\" example batch|sh exit CODE
# batch: each line that starts with the program's command is run as DOS
# would split it; sh: the block is run by sh with the program on the PATH.
#   check_examples.sh MAN_PAGE PROGRAM EXAMPLES_DIR
set -euo pipefail
page=$1
program=$2
examples=$3
python3 - "$page" "$program" "$examples" <<'PY'
import os, re, shutil, subprocess, sys, tempfile
page, program, examples = sys.argv[1:]
program = os.path.abspath(program)
text = open(page, encoding="latin-1").read()
section = text[text.index("\n.SH EXAMPLES\n"):text.index("\n.SH SEE ALSO\n")]
blocks = re.findall(r'^\.\\" example (batch|sh) exit (\d+)\n(?:\.[A-Z]+\n)*?\.nf\n(.*?)^\.fi$',
                    section, re.M | re.S)
marked = len(re.findall(r'^\.\\" example ', section, re.M))
if not blocks or len(blocks) != marked:
    print("%s: %d examples marked, %d found" % (page, marked, len(blocks)))
    sys.exit(1)
def plain(line):
    return line.replace("\\e", "\\").replace("\\-", "-").replace("\\&", "")
command = os.path.basename(program).upper()
failed = 0
for number, (kind, want, body) in enumerate(blocks, 1):
    work = tempfile.mkdtemp()
    area = os.path.join(work, "board")
    shutil.copytree(examples, area)
    lines = [plain(l) for l in body.splitlines()]
    runs = []
    if kind == "batch":
        for line in lines:
            words = line.split()
            if words and words[0].upper() == command:
                runs.append([program] + words[1:])
    else:
        script = os.path.join(work, "example.sh")
        open(script, "w").write("\n".join(lines) + "\n")
        runs.append(["sh", script])
    env = dict(os.environ, PATH=os.path.dirname(program) + os.pathsep + os.environ["PATH"])
    if not runs:
        print("example %d: no command of %s in it" % (number, command))
        failed += 1
    for run in runs:
        done = subprocess.run(run, cwd=area, env=env, capture_output=True, timeout=120)
        if done.returncode != int(want):
            failed += 1
            print("example %d (%s): exit %d, the manual says %s" % (number, kind, done.returncode, want))
            print(" ", "\n  ".join(lines))
            print("stdout:", done.stdout.decode("latin-1"))
            print("stderr:", done.stderr.decode("latin-1"))
    shutil.rmtree(work)
print("%s: %d examples run, %d failed" % (os.path.basename(page), len(blocks), failed))
sys.exit(1 if failed else 0)
PY
