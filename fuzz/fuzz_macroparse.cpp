// The macro language's pieces that need no interpreter: lines, escapes, quoted strings,
// labels and values, over text a person (or a careless editor) wrote.

#include "fuzzinput.h"
#include "macro/macrolanguage.h"

using namespace MacroLanguage;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Latin-1 maps each byte to one character, so any input is text, and sizes below count bytes.
    const QString text = QString::fromLatin1(reinterpret_cast<const char*>(data), qsizetype(size));

    // Element 0 must be empty for every input, including an empty one.
    QStringList elements = SplitLines(text);
    FUZZ_CHECK(!elements.isEmpty() && elements[0].isEmpty(), "element 0 is empty");
    const int progressMax = ProgressMaximum(elements);
    FUZZ_CHECK(progressMax >= 0 && progressMax <= elements.size(), "the progress end is an element");

    const qsizetype count = elements.size();
    // ScanLabels may blank label lines, but it must not add or remove elements.
    const std::vector<Label> labels = ScanLabels(elements);
    FUZZ_CHECK(elements.size() == count, "labels only empty lines");
    FUZZ_CHECK(labels.size() <= size_t(kLabelSlots), "at most 64 labels");
    for (const Label& l : labels) {
        FUZZ_CHECK(l.index >= 0 && l.index < elements.size(), "a label points at a line");
        FUZZ_CHECK(l.name.size() <= kLabelNameLength, "a label name is short");
    }

    // Only the first 256 elements are run through the statement pieces.
    for (qsizetype i = 0; i < elements.size() && i < 256; ++i) {
        const QString line = NormalizeLine(elements[i]);
        FUZZ_CHECK(NormalizeLine(line) == line, "a normalised line stays as it is");
        QString first, args;
        SplitStatement(line, first, args);
        FUZZ_CHECK(first.size() + args.size() <= line.size(), "the parts lie within the line");
        // These two results are not checked; the calls only have to survive arbitrary words.
        LookUpKeyword(first);
        IsComment(first);
        const QStringList strings = QuotedStrings(args);
        FUZZ_CHECK(strings.size() <= 11, "collection stops at the limit");
        const QString escaped = ReplaceEscapes(args);
        FUZZ_CHECK(escaped.size() <= args.size(), "escapes never lengthen the text");
        const Value v = StoredValue(args);
        // A value written out by ValueText and read back again; SameValue runs on the pair, but
        // its result is not checked.
        const Value w = StoredValue(ValueText(v));
        SameValue(v, w);
        LeadingNumber(SkipBlanks(args));
    }
    return 0;
}
