#!/usr/bin/env python3
"""Reads a JSON log back with a real JSON parser, line by line.

Every line must be one JSON object, written in plain ASCII, with no key
twice. For each object one line is printed: its keys in order, each as
key=value, separated by tabs. A string value is shown as the hex of its
code page 437 bytes, so the caller can compare it with the bytes it gave;
numbers and booleans as JSON writes them, null as null, a list as its
items joined by "|"; an object inside one is shown key by key, each key
after the object's own and a dot. Exits 1 with a message on the first bad
line.
"""
import json
import sys


def unique_keys(pairs):
    keys = [k for k, _ in pairs]
    if len(keys) != len(set(keys)):
        raise ValueError("a key twice: %r" % keys)
    return dict(pairs)


def shown(value):
    if value is None:
        return "null"
    if isinstance(value, bool):
        return "true" if value else "false"
    if isinstance(value, str):
        return value.encode("cp437").hex()
    if isinstance(value, list):
        return "|".join(shown(v) for v in value)
    if isinstance(value, (int, float)):
        return json.dumps(value)
    raise ValueError("unexpected value %r" % (value,))


def flattened(obj, prefix=""):
    for k, v in obj.items():
        if isinstance(v, dict):
            yield from flattened(v, prefix + k + ".")
        else:
            yield prefix + k, v


def main(path):
    with open(path, "rb") as f:
        data = f.read()
    lines = data.split(b"\r\n")
    if lines and lines[-1] == b"":
        lines.pop()
    for number, raw in enumerate(lines, 1):
        try:
            text = raw.decode("ascii")
            obj = json.loads(text, object_pairs_hook=unique_keys)
            if not isinstance(obj, dict):
                raise ValueError("not an object")
        except (UnicodeDecodeError, ValueError) as error:
            print("line %d: %s: %r" % (number, error, raw), file=sys.stderr)
            return 1
        print("\t".join("%s=%s" % (k, shown(v)) for k, v in flattened(obj)))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1]))
