// huffman.cpp - length-limited code widths, the reader's code order and the
// table format.
#include "acewriter/huffman.h"

#include "acewriter/acewriter.h"
#include "huffman.h"

#include <algorithm>
#include <queue>
#include <utility>

namespace acewriter {
namespace {

constexpr unsigned kWidthAlphabetMax = 7;  // widths of the width alphabet: 3 bits
constexpr unsigned kMinRun = 4;
constexpr unsigned kMaxRun = 19;

// Plain Huffman depths of the used symbols.
std::vector<std::uint8_t> huffmanDepths(const std::vector<std::uint32_t>& freq) {
    struct Node {
        std::uint64_t weight;
        int left, right;  // -1 for a leaf
    };
    std::vector<Node> nodes;
    using Item = std::pair<std::uint64_t, int>;
    std::priority_queue<Item, std::vector<Item>, std::greater<Item>> heap;
    std::vector<int> leafOf(freq.size(), -1);
    for (std::size_t s = 0; s < freq.size(); ++s) {
        if (freq[s] == 0) continue;
        leafOf[s] = static_cast<int>(nodes.size());
        nodes.push_back({freq[s], -1, -1});
        heap.push({freq[s], leafOf[s]});
    }
    while (heap.size() > 1) {
        auto a = heap.top();
        heap.pop();
        auto b = heap.top();
        heap.pop();
        nodes.push_back({a.first + b.first, a.second, b.second});
        heap.push({a.first + b.first, static_cast<int>(nodes.size()) - 1});
    }
    std::vector<std::uint8_t> depthOfNode(nodes.size(), 0);
    for (int n = static_cast<int>(nodes.size()) - 1; n >= 0; --n) {
        if (nodes[n].left < 0) continue;
        depthOfNode[nodes[n].left] = static_cast<std::uint8_t>(depthOfNode[n] + 1);
        depthOfNode[nodes[n].right] = static_cast<std::uint8_t>(depthOfNode[n] + 1);
    }
    std::vector<std::uint8_t> depth(freq.size(), 0);
    for (std::size_t s = 0; s < freq.size(); ++s)
        if (leafOf[s] >= 0) depth[s] = depthOfNode[leafOf[s]];
    return depth;
}

}  // namespace

std::vector<std::uint8_t> codeWidths(const std::vector<std::uint32_t>& freq, unsigned maxWidth) {
    std::size_t used = 0;
    for (auto f : freq) used += f != 0;
    std::vector<std::uint8_t> widths(freq.size(), 0);
    if (used == 0) return widths;
    if (used == 1) {
        for (std::size_t s = 0; s < freq.size(); ++s)
            if (freq[s]) widths[s] = 1;
        return widths;
    }
    // Flatten the distribution until the tree is shallow enough; halving
    // (keeping every used symbol at least 1) ends at a balanced tree.
    std::vector<std::uint32_t> f = freq;
    for (;;) {
        widths = huffmanDepths(f);
        if (*std::max_element(widths.begin(), widths.end()) <= maxWidth) return widths;
        for (auto& x : f)
            if (x) x = 1 + x / 2;
    }
}

CodeBook assignCodes(const std::vector<std::uint8_t>& widths, unsigned maxWidth) {
    CodeBook book;
    book.width.assign(widths.size(), 0);
    book.code.assign(widths.size(), 0);
    if (std::none_of(widths.begin(), widths.end(), [](std::uint8_t w) { return w != 0; }))
        return book;
    // The reader's own table builder hands out the codes; each symbol's code
    // is where its run of entries starts, cut to its width.
    std::vector<std::uint8_t> w = widths;
    std::vector<std::uint16_t> table(std::size_t{1} << maxWidth, unace::kInvalidEntry);
    if (!unace::buildHuffmanTable(w.data(), static_cast<unsigned>(w.size()), maxWidth,
                                  table.data()))
        throw Error("code widths the reader does not accept");
    for (std::size_t pos = table.size(); pos-- > 0;) {
        const unsigned sym = unace::entrySymbol(table[pos]);
        if (sym >= widths.size()) continue;
        const unsigned width = unace::entryWidth(table[pos]);
        book.width[sym] = static_cast<std::uint8_t>(width);
        book.code[sym] = static_cast<std::uint16_t>(pos >> (maxWidth - width));
    }
    return book;
}

CodeBook writeTable(BitWriter& bits, const std::vector<std::uint8_t>& widths, unsigned maxWidth) {
    std::size_t count = widths.size();
    while (count > 1 && widths[count - 1] == 0) --count;
    if (count == 0) count = 1;
    std::vector<std::uint8_t> sent(
        widths.begin(), widths.begin() + static_cast<long>(std::min(count, widths.size())));
    sent.resize(count, 0);

    unsigned minW = 255, maxW = 0;
    for (auto w : sent)
        if (w) {
            minW = std::min<unsigned>(minW, w);
            maxW = std::max<unsigned>(maxW, w);
        }
    // The codes of the symbols sent, over the whole alphabet.
    auto codes = [&] {
        CodeBook book = assignCodes(sent, maxWidth);
        book.width.resize(widths.size(), 0);
        book.code.resize(widths.size(), 0);
        return book;
    };
    bits.put(static_cast<std::uint32_t>(count - 1), 9);
    if (maxW == 0) {
        // Nothing used: an empty width alphabet whose only code is the
        // zero run; one run covers the list.
        bits.put(0, 4);
        bits.put(0, 4);
        bits.put(0, 3);
        bits.put(0, 1);
        bits.put(0, 4);
        return codes();
    }
    const unsigned lower = minW - 1;
    const unsigned upper = maxW - lower + 1;  // run code; differences are 0..upper-1

    std::vector<unsigned> diff(count);
    unsigned prev = 0;
    for (std::size_t i = 0; i < count; ++i) {
        const unsigned raw = sent[i] ? sent[i] - lower : 0;
        diff[i] = i == 0 ? raw : (raw + upper - prev) % upper;
        prev = raw;
    }
    // Symbols of the width alphabet: a value, or upper with a run length.
    struct Sym {
        unsigned value;
        unsigned run;
    };
    std::vector<Sym> syms;
    for (std::size_t i = 0; i < count;) {
        if (diff[i] != 0) {
            syms.push_back({diff[i], 0});
            ++i;
            continue;
        }
        std::size_t z = 0;
        while (i + z < count && diff[i + z] == 0) ++z;
        i += z;
        while (z >= kMinRun) {
            const unsigned r = static_cast<unsigned>(std::min<std::size_t>(z, kMaxRun));
            syms.push_back({upper, r});
            z -= r;
        }
        for (; z > 0; --z) syms.push_back({0, 0});
    }
    std::vector<std::uint32_t> freq(upper + 1, 0);
    for (const auto& s : syms) ++freq[s.value];
    const std::vector<std::uint8_t> ww = codeWidths(freq, kWidthAlphabetMax);
    const CodeBook inner = assignCodes(ww, kWidthAlphabetMax);

    bits.put(lower, 4);
    bits.put(upper, 4);
    for (unsigned i = 0; i <= upper; ++i) bits.put(ww[i], 3);
    for (const auto& s : syms) {
        inner.put(bits, s.value);
        if (s.value == upper) bits.put(s.run - kMinRun, 4);
    }
    return codes();
}

CodeBook writeTableFor(BitWriter& bits, const std::vector<std::uint32_t>& freq, unsigned maxWidth) {
    return writeTable(bits, codeWidths(freq, maxWidth), maxWidth);
}

}  // namespace acewriter
