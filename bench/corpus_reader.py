"""Reads a Sortilo corpus file (".I", ".C", category line, ".W", text) into
(text, categories) pairs, for the scikit-learn baselines of the benchmarks."""


def read_corpus(path):
    documents = []
    with open(path, "rb") as f:
        data = f.read().split(b"\x1a")[0].decode("cp1250")
    lines = data.replace("\r\n", "\n").split("\n")
    i = 0
    while i < len(lines):
        if lines[i].startswith(".I "):
            categories = lines[i + 2] if i + 2 < len(lines) else ""
            names = [c for c in categories.split(";") if c] if ";" in categories else [categories]
            i += 3
            text = []
            if i < len(lines) and lines[i].startswith(".W"):
                i += 1
                while i < len(lines) and not lines[i].startswith(".I "):
                    text.append(lines[i])
                    i += 1
            documents.append(("\n".join(text), names))
        else:
            i += 1
    return documents
