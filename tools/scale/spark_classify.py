#!/usr/bin/env python3
"""Classifies a JSON lines collection with a Sortilo model on Apache Spark.

    spark-submit --files MODEL tools/scale/spark_classify.py MODEL INPUT OUTPUT [SORTILO_CLI]

INPUT holds one {"id": ..., "text": ...} object per line (a file or folder
Spark can read); OUTPUT (a folder) gets one JSON object per document, as
`sortilo-cli classify --model MODEL --input jsonl` writes it. The model is
shipped to every executor as a file (--files, or SparkContext.addFile);
sortilo-cli must be installed on every worker (default: sortilo-cli on the
PATH). Each partition is one sortilo-cli process, fed through a pipe.
With --local it runs in Spark's local mode and adds the model itself.
"""
import os
import subprocess
import sys


def classify_partition(lines, model_name, cli):
    from pyspark import SparkFiles

    model = SparkFiles.get(model_name)
    process = subprocess.Popen(
        [cli, "classify", "--model", model, "--input", "jsonl", "--on-error", "skip"],
        stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=subprocess.PIPE)

    # Feed the lines from a thread while the results are read here, so that
    # neither pipe fills up.
    import threading

    def feed():
        for line in lines:
            process.stdin.write(line.encode("utf-8") + b"\n")
        process.stdin.close()

    feeder = threading.Thread(target=feed)
    feeder.start()
    for out in process.stdout:
        yield out.decode("utf-8").rstrip("\n")
    feeder.join()
    errors = process.stderr.read().decode("utf-8")
    status = process.wait()
    # 7: bad lines were skipped and named on standard error.
    if status not in (0, 9):
        raise RuntimeError("sortilo-cli exited with %d: %s" % (status, errors))
    if errors:
        sys.stderr.write(errors)


def main(argv):
    local = "--local" in argv
    args = [a for a in argv[1:] if a != "--local"]
    if len(args) < 3:
        sys.exit(__doc__)
    model, source, target = args[:3]
    cli = args[3] if len(args) > 3 else "sortilo-cli"
    from pyspark.sql import SparkSession

    builder = SparkSession.builder.appName("sortilo-classify")
    if local:
        builder = builder.master("local[2]")
    spark = builder.getOrCreate()
    context = spark.sparkContext
    if local:
        context.addFile(os.path.abspath(model))
    name = os.path.basename(model)
    lines = context.textFile(source)
    lines.mapPartitions(lambda part: classify_partition(part, name, cli)).saveAsTextFile(target)
    spark.stop()


if __name__ == "__main__":
    main(sys.argv)
