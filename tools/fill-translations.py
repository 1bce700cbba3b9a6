#!/usr/bin/env python3
# Fills unfinished entries of translations/gallivo_en.ts from a table of
# (context, Chinese source) -> English, a Python file defining T = {(context, source): english}:
#   tools/fill-translations.py TABLE.py
# Finished entries are left as they are; tools/update-translations.sh --check reports what is left.
import html, pathlib, re, runpy, sys

table = runpy.run_path(sys.argv[1])["T"]
ts = pathlib.Path(__file__).resolve().parent.parent / "translations" / "gallivo_en.ts"
text = ts.read_text(encoding="utf-8")


def esc(s):
    return html.escape(s, quote=False).replace('"', "&quot;").replace("'", "&apos;")


filled, missing, out = 0, [], []
msg_re = re.compile(r'(<source>([^<]*)</source>\s*<translation) type="unfinished">(.*?)</translation>', re.S)
for part in re.split(r"(<context>.*?</context>)", text, flags=re.S):
    name = re.search(r"<name>(.*?)</name>", part)
    if part.startswith("<context>") and name:
        ctx = html.unescape(name.group(1))

        def fill(m):
            global filled
            english = table.get((ctx, html.unescape(m.group(2))))
            if not english:
                missing.append((ctx, html.unescape(m.group(2))))
                return m.group(0)
            filled += 1
            return "%s>%s</translation>" % (m.group(1), esc(english))

        part = msg_re.sub(fill, part)
    out.append(part)
ts.write_text("".join(out), encoding="utf-8")
print("filled %d, still unfinished %d" % (filled, len(missing)))
for c, s in missing:
    print("  %s: %r" % (c, s))
