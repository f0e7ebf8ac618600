"""A plain scripted Reuters-21578 converter for the import benchmark: the
ModApte candidates, the topics found in both sides, title and body text with
the three named entities decoded, written as record files (CR LF)."""
import html
import os
import re
import sys

out_dir, sources = sys.argv[1], sys.argv[2:]
story_re = re.compile(r"<REUTERS([^>]*)>(.*?)</REUTERS>", re.S)
attr_re = re.compile(r'(\w+)="([^"]*)"')
topic_re = re.compile(r"<D>(.*?)</D>")
stories = []
for path in sources:
    with open(path, encoding="latin-1") as f:
        text = f.read()
    for attrs, body in story_re.findall(text):
        a = dict(attr_re.findall(attrs))
        if a.get("TOPICS") != "YES" or a.get("LEWISSPLIT") not in ("TRAIN", "TEST"):
            continue
        topics_m = re.search(r"<TOPICS>(.*?)</TOPICS>", body, re.S)
        topics = list(dict.fromkeys(topic_re.findall(topics_m.group(1)))) if topics_m else []
        title = re.search(r"<TITLE>(.*?)</TITLE>", body, re.S)
        main = re.search(r"<BODY>(.*?)</BODY>", body, re.S)
        lines = []
        for part in (title, main):
            if part:
                cleaned = html.unescape(re.sub(r"&#\d+;", "", part.group(1)))
                lines += [l for l in cleaned.split("\n") if l.strip()]
        stories.append((int(a["NEWID"]), a["LEWISSPLIT"] == "TRAIN", topics, lines))
train_topics = {t for s in stories if s[1] for t in s[2]}
test_topics = {t for s in stories if not s[1] for t in s[2]}
kept = train_topics & test_topics
os.makedirs(out_dir, exist_ok=True)
files = {True: open(os.path.join(out_dir, "ReutersTraining.txt"), "w", newline="\r\n", encoding="cp1250", errors="replace"),
         False: open(os.path.join(out_dir, "ReutersTest.txt"), "w", newline="\r\n", encoding="cp1250", errors="replace")}
for number, training, topics, lines in sorted(stories):
    names = [t for t in topics if t in kept]
    if not names or number == 1199:
        continue
    line = names[0] if len(names) == 1 else "".join(n + ";" for n in names)
    files[training].write(f".I {number}\n.C\n{line}\n.W\n" + "".join(l + "\n" for l in lines))
for f in files.values():
    f.close()
