#!/usr/bin/env python3
"""seeds.py OUT_DIR FILE_OR_DIR...: fuzz seeds from Rust sources.

Writes every `.rs` file whole (and every `.bin` file, the fuzzer's raw
records), and every item carrying `#[derive(... Error
...)]` the way the compiler hands it to the derive: its other attributes and
the item, without the derive attribute. The split is textual (comments and
literals skipped, brackets matched) and only needs to be good enough to seed
a fuzzer; files that are one item already (the fuzz corpus) pass through.
"""
import hashlib
import os
import re
import sys

OPEN = {"(": ")", "[": "]", "{": "}"}


def tokens(src):
    """(start, end, text) of each token that matters for the split."""
    i, n = 0, len(src)
    while i < n:
        c = src[i]
        if c.isspace():
            i += 1
        elif src.startswith("//", i):
            j = src.find("\n", i)
            i = n if j < 0 else j
        elif src.startswith("/*", i):
            depth, j = 1, i + 2
            while j < n and depth:
                if src.startswith("/*", j):
                    depth, j = depth + 1, j + 2
                elif src.startswith("*/", j):
                    depth, j = depth - 1, j + 2
                else:
                    j += 1
            i = j
        elif m := re.compile(r'(b|c)?r(#*)"').match(src, i):
            end = src.find('"' + m.group(2), m.end())
            j = n if end < 0 else end + 1 + len(m.group(2))
            yield i, j, src[i:j]
            i = j
        elif c == '"' or src.startswith('b"', i) or src.startswith('c"', i):
            j = src.index('"', i) + 1
            while j < n and src[j] != '"':
                j += 2 if src[j] == "\\" else 1
            yield i, j + 1, src[i:j + 1]
            i = j + 1
        elif m := re.compile(r"b?'(\\.[^']*|[^'\\])'").match(src, i):
            yield i, m.end(), m.group(0)
            i = m.end()
        elif m := re.compile(r"(r#)?[\w]+|'[\w]+").match(src, i):
            yield i, m.end(), m.group(0)
            i = m.end()
        else:
            yield i, i + 1, c
            i += 1


def items(src):
    toks = list(tokens(src))
    match, stack = {}, []
    for k, (_, _, t) in enumerate(toks):
        if t in OPEN:
            stack.append(k)
        elif t in (")", "]", "}") and stack:
            match[stack.pop()] = k
    k = 0
    while k < len(toks):
        if toks[k][2] != "#" or k + 1 >= len(toks) or toks[k + 1][2] != "[" or k + 1 not in match:
            k += 1
            continue
        start, attrs, derive = k, [], None
        while k + 1 < len(toks) and toks[k][2] == "#" and toks[k + 1][2] == "[" and k + 1 in match:
            end = match[k + 1]
            words = [t for _, _, t in toks[k + 2:end]]
            if derive is None and words[:2] == ["derive", "("] and "Error" in words:
                derive = (toks[k][0], toks[end][1])
            else:
                attrs.append((toks[k][0], toks[end][1]))
            k = end + 1
        if derive is None:
            continue
        # The item: through its brace body at angle depth 0, or its `;`.
        angle, j = 0, k
        while j < len(toks):
            t = toks[j][2]
            if t in OPEN and j in match:
                if t == "{" and angle == 0:
                    break
                j = match[j] + 1
                continue
            if t in (")", "]", "}"):
                j = None
                break
            if t == ";" and angle == 0:
                break
            if t == "<":
                angle += 1
            if t == ">" and angle and toks[j - 1][2] != "-":
                angle -= 1
            j += 1
        if j is None or j >= len(toks):
            continue
        end = toks[match[j] if toks[j][2] == "{" else j][1]
        yield "\n".join(src[a:b] for a, b in attrs) + "\n" + src[toks[k][0]:end] + "\n"
        k = j + 1


def main():
    out, paths = sys.argv[1], sys.argv[2:]
    os.makedirs(out, exist_ok=True)
    files = []
    for p in paths:
        if os.path.isdir(p):
            for root, _, names in os.walk(p):
                files += [os.path.join(root, f) for f in names if f.endswith((".rs", ".bin"))]
        else:
            files.append(p)
    names = set()
    for f in sorted(files):
        with open(f, encoding="utf-8", errors="surrogateescape") as fh:
            src = fh.read()
        for seed in [src, *(items(src) if f.endswith(".rs") else [])]:
            data = seed.encode("utf-8", errors="surrogateescape")
            name = hashlib.sha1(data).hexdigest()
            with open(os.path.join(out, name), "wb") as fh:
                fh.write(data)
            names.add(name)
    print(f"{len(names)} seeds from {len(files)} files in {out}")


if __name__ == "__main__":
    main()
