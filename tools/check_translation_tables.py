#!/usr/bin/env python3
"""Checks the built-in translation tables against the texts the source marks.

Usage: check_translation_tables.py SOURCE_ROOT TRANSLATION_CHECK

The texts are those TRANSLATION_CHECK (the built tools/translation_check)
finds under SOURCE_ROOT/src: the literals given to UTL_translate_string,
UTL_translate_plural, UTL_TRANSLATABLE and, as step names, wizard_func, and
every text error_str gives. The source is the only list of them.

For each table in SOURCE_ROOT/resources it checks what the loader would
complain about, and more: the "A" / "900" / "TRANSLATION" header (with the
byte-order mark where the file must have one), strict UTF-8, that every line
is an entry, a "# TRAN:" comment or blank, that every marked text is
translated exactly once and nothing else is, no duplicate keys, the same
placeholders (numbers and labels), '%' signs, line breaks and label
separators ('|', '{', the no-wrap '-') on both sides, and the same leading
and trailing blanks. Exits 1 and lists every problem when one is found.
"""

import re
import subprocess
import sys
from pathlib import Path

TABLES = {
    # name: whether the file starts with a UTF-8 byte-order mark
    "French.txt": True,
    "German.txt": False,
    "Russian.txt": False,
    "Spanish.txt": True,
}

REQUIRED_LINES = {
    "German.txt": ["STRING %1:rate% kilobyte/second====%1:rate% Kilobyte/Sekunde"],
}

# Drop-down rows separated by '-': a translation keeps the number of rows.
ROW_LISTS = {"Macintosh-Windows-Linux", "low-medium-high"}

BOM = b"\xef\xbb\xbf"
HEADER = ["A", "900", "TRANSLATION"]
ENTRY = re.compile(r"^[ \t]*(STRING|GENITIVE)[ \t](.*)$", re.S)


def marked_texts(scanner, src):
    """The marked texts, written as in the tables (a line break as the two
    characters \\n), from the scanner's "STRING text====text" lines."""
    out = subprocess.run([scanner, str(src)], capture_output=True, check=True).stdout.decode("utf-8")
    texts = []
    for line in out.split("\n"):
        if not line:
            continue
        body = line[len("STRING "):]
        half = (len(body) - len("====")) // 2
        if not line.startswith("STRING ") or body[half:half + 4] != "====" or body[half + 4:] != body[:half]:
            raise ValueError("unexpected scanner line: %r" % line)
        texts.append(body[:half])
    return texts


def unescape(text):
    return text.replace("\\r", "\r").replace("\\n", "\n")


def placeholder_numbers(text):
    """The placeholder numbers as the loader collects them, in order."""
    numbers = []
    pos = 0
    while True:
        start = text.find("%", pos)
        if start < 0:
            return numbers
        colon = text.find(":", start)
        close = text.find("%", colon) if colon >= 0 else -1
        if colon < 0 or close < 0:
            pos = start + 1
            continue
        m = re.match(r"[ \t\n\r\f\v]*[+-]?\d+", text[start + 1:])
        n = int(m.group(0)) if m else 0
        if n > 0:
            numbers.append(n)
            pos = close + 1
        else:
            pos = start + 1


def placeholders(text):
    return sorted(re.findall(r"%\d+:[^%]*%", text))


def expand_label(label):
    """Splits a button label into text, second part and help tip."""
    bar = label.rfind("|")
    brace = label.rfind("{")
    if bar < 0 and brace < 0:
        return label, "", ""
    tip = ""
    if brace >= 0:
        tip = label[brace + 1:]
        if tip.startswith(" "):
            tip = tip[1:]
    if bar >= 0:
        text = label[:bar]
        second = label[bar + 1:brace] if brace > bar else label[bar + 1:]
        if second.startswith(" "):
            second = second[1:]
    else:
        text = label[:brace]
        second = ""
    return text, second, tip


def lead(text, ch=" "):
    return len(text) - len(text.lstrip(ch))


def trail(text, ch=" "):
    return len(text) - len(text.rstrip(ch))


def compare(key, value):
    """Problems of one translation, as short texts."""
    problems = []
    if sorted(placeholder_numbers(key)) != sorted(placeholder_numbers(value)):
        problems.append("placeholder numbers differ")
    if placeholders(key) != placeholders(value):
        problems.append("placeholders differ")
    if key.count("%") != value.count("%"):
        problems.append("'%' signs differ")
    if lead(key) != lead(value):
        problems.append("leading blanks differ")
    if trail(key) != trail(value):
        problems.append("trailing blanks differ")
    if key.count("\n") != value.count("\n") or lead(key, "\n") != lead(value, "\n") \
            or trail(key, "\n") != trail(value, "\n"):
        problems.append("line breaks differ")
    for mark in "|{":
        if key.count(mark) != value.count(mark):
            problems.append("'%s' separators differ" % mark)
    for kpart, vpart in zip(expand_label(key), expand_label(value)):
        if kpart and not vpart:
            problems.append("label part or help tip missing")
        if kpart.startswith("-") != vpart.startswith("-"):
            problems.append("no-wrap '-' differs")
    if key in ROW_LISTS and key.count("-") != value.count("-"):
        problems.append("drop-down rows differ")
    if value.strip() == "" and key.strip() != "":
        problems.append("empty translation")
    return problems


def check_table(path, has_bom, texts, required):
    errors = []
    try:
        raw = path.read_bytes()
    except OSError as e:
        return ["cannot be read: %s" % e]
    if raw.startswith(BOM) != has_bom:
        errors.append("byte-order mark %s" % ("missing" if has_bom else "not wanted"))
    if raw.startswith(BOM):
        raw = raw[len(BOM):]
    if b"\0" in raw or b"\r" in raw:
        errors.append("NUL or CR byte in the file")
    try:
        content = raw.decode("utf-8")
    except UnicodeDecodeError as e:
        return errors + ["not valid UTF-8: %s" % e]
    lines = content.split("\n")
    if lines[-1] == "":
        lines.pop()
    if lines[:3] != HEADER:
        errors.append("header is not A / 900 / TRANSLATION")
    dictionaries = ({}, {})
    for number, line in enumerate(lines[3:], start=4):
        where = "line %d" % number
        m = ENTRY.match(line)
        if not m:
            if line.strip() and not line.startswith("# TRAN:"):
                errors.append("%s: neither an entry nor a '# TRAN:' comment: %r" % (where, line))
            continue
        body = m.group(2)
        if "====" not in body:
            errors.append("%s: missing ==== splitter" % where)
            continue
        left, right = body.split("====", 1)
        if not right:
            errors.append("%s: missing right side translation" % where)
            continue
        dictionary = dictionaries[m.group(1) == "GENITIVE"]
        if left in dictionary:
            errors.append("%s: second translation of %r" % (where, left))
            continue
        dictionary[left] = right
        for problem in compare(unescape(left), unescape(right)):
            errors.append("%s: %s: %r" % (where, problem, left))
    strings, genitives = dictionaries
    listed = set(texts)
    for text in texts:
        if text not in strings:
            errors.append("not translated: %r" % text)
    for key in strings:
        if key not in listed:
            errors.append("no source marks it (UTL_translate_string, UTL_translate_plural, UTL_TRANSLATABLE or "
                          "a step name given to wizard_func): %r" % key)
    for key in genitives:
        if key not in strings:
            errors.append("genitive without a plain translation: %r" % key)
    for line in required:
        if line not in lines:
            errors.append("missing the line %r" % line)
    return errors


def main(argv):
    if len(argv) != 3:
        print("usage: %s SOURCE_ROOT TRANSLATION_CHECK" % argv[0], file=sys.stderr)
        return 2
    root = Path(argv[1])
    texts = marked_texts(argv[2], root / "src")
    failed = False
    for name, has_bom in TABLES.items():
        errors = check_table(root / "resources" / name, has_bom, texts,
                             REQUIRED_LINES.get(name, []))
        for error in errors:
            print("%s: %s" % (name, error))
        failed = failed or bool(errors)
        if not errors:
            print("%s: %d texts translated" % (name, len(texts)))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
