#pragma once

#include <bit>
#include <cstdint>
#include <cstring>
#include <deque>
#include <limits>
#include <ostream>
#include <stdexcept>
#include <string>
#include <string_view>

#include "records/atomic_file_writer.h"

namespace verantis {

// Entries are only ever appended. A deque keeps them in place as it grows, so
// a long history costs no reallocation spikes and no spare capacity.
template <typename T>
class DataStore {
  public:
    using List = std::deque<T>;

    void add(T item) { messages.push_back(std::move(item)); }
    std::size_t size() const { return messages.size(); }

  protected:
    List messages;
};

// Words are runs of bytes other than the space character; tabs and bytes above
// 127 are parts of words. A word starts at every non-space byte that begins
// the text or follows a space.
inline std::int64_t countWordsIn(std::string_view text) {
    if constexpr (std::endian::native != std::endian::little) {
        std::int64_t words = 0;
        bool afterSpace = true;
        for (const char c : text) {
            words += static_cast<int>(c != ' ' && afterSpace);
            afterSpace = c == ' ';
        }
        return words;
    }
    // Eight bytes at a time, so that a history of a million entries counts in
    // milliseconds. In `nonSpace` the high bit of each byte is set when that
    // byte is not a space; word starts are added up in the eight byte lanes of
    // `lanes` and summed up before a lane could overflow.
    constexpr std::uint64_t spaces = 0x2020202020202020;
    constexpr std::uint64_t low7 = 0x7F7F7F7F7F7F7F7F;
    constexpr std::uint64_t high = 0x8080808080808080;
    constexpr std::uint64_t everyByte = 0x0101010101010101;
    constexpr int chunksPerSum = 31;  // 8 lanes of at most 31 each fit a byte

    std::int64_t words = 0;
    std::uint64_t lanes = 0;
    std::uint64_t carriedNonSpace = 0;  // the high bit of the byte before the chunk
    int chunksInLanes = 0;
    const auto addChunk = [&](std::uint64_t chunk) {
        const std::uint64_t zeroWhereSpace = chunk ^ spaces;
        const std::uint64_t nonSpace = (((zeroWhereSpace & low7) + low7) | zeroWhereSpace) & high;
        lanes += (nonSpace & ~((nonSpace << 8) | carriedNonSpace)) >> 7;
        carriedNonSpace = nonSpace >> 56;
        if (++chunksInLanes == chunksPerSum) {
            words += static_cast<std::int64_t>((lanes * everyByte) >> 56);
            lanes = 0;
            chunksInLanes = 0;
        }
    };
    std::size_t at = 0;
    for (; at + 8 <= text.size(); at += 8) {
        std::uint64_t chunk;
        std::memcpy(&chunk, text.data() + at, sizeof chunk);
        addChunk(chunk);
    }
    if (at < text.size()) {
        // Padding with spaces adds no word.
        std::uint64_t chunk = spaces;
        std::memcpy(&chunk, text.data() + at, text.size() - at);
        addChunk(chunk);
    }
    return words + static_cast<std::int64_t>((lanes * everyByte) >> 56);
}

// The conversation of one run. Counting, listing and saving read the entries in
// place: nothing appends while they run, since the chat's reply worker has
// ended before the menu is used again.
template <typename T>
class ChatHistory : private DataStore<T> {
  public:
    using typename DataStore<T>::List;

    void addMessage(T entry) { this->add(std::move(entry)); }

    List getAllMessages() const { return this->messages; }

    // The entries where they are, for callers that only read them.
    const List& entries() const { return this->messages; }

    // Both counts stop at the largest 32-bit value rather than wrap.
    std::int32_t getMessageCount() const { return clampToInt32(this->size()); }

    std::int32_t getTotalWords() const {
        return countWordsFrom(this->messages.begin(), this->messages.end());
    }

    // Words in the entries of `list` from `index` to the end; an index outside
    // the list (a negative one included) gives 0.
    static std::int32_t countWords(List list, std::int32_t index) {
        if (static_cast<std::size_t>(index) >= list.size()) {
            return 0;
        }
        return countWordsFrom(list.begin() + index, list.end());
    }

    // Prints every entry on a line of its own. The output is flushed once at
    // the end rather than after each entry, which keeps a long listing fast.
    void displayHistory(std::ostream& out) const {
        out << "\nCHAT HISTORY:" << std::endl;
        for (const T& msg : this->messages) {
            out << msg << '\n';
        }
        out << "=================" << std::endl;
    }

    // Writes every entry, one per line, to `filename` + ".txt", replacing any
    // earlier file only once the new one is complete. Reports on `out`; never
    // throws.
    void saveToFile(std::string filename, std::ostream& out) const {
        try {
            const std::string path = filename + ".txt";
            AtomicFileWriter file(path);
            if (!file.isOpen()) {
                throw std::runtime_error("Cannot save conversation");
            }
            for (const T& msg : this->messages) {
                file.write(msg);
                file.write("\n");
            }
            if (!file.commit()) {
                throw std::runtime_error("Cannot save conversation");
            }
            out << "Conversation saved to " << filename << ".txt" << std::endl;
        } catch (const std::exception& e) {
            out << "Error saving conversation: " << e.what() << std::endl;
        }
    }

  private:
    template <typename Iterator>
    static std::int32_t countWordsFrom(Iterator first, Iterator last) {
        // The bytes of each entry live apart from the list. Asking for those of
        // an entry some way ahead hides most of the wait for memory, which
        // otherwise takes half the time of a long count.
        constexpr int lookAhead = 16;
        Iterator ahead = first;
        for (int i = 0; i < lookAhead && ahead != last; ++i) {
            ++ahead;
        }
        std::int64_t total = 0;
        for (; first != last; ++first) {
            if (ahead != last) {
                prefetchForReading(std::string_view(*ahead).data());
                ++ahead;
            }
            total += countWordsIn(*first);
        }
        return clampToInt32(total);
    }

    static void prefetchForReading([[maybe_unused]] const void* address) {
#if defined(__GNUC__)
        __builtin_prefetch(address);
#endif
    }

    template <typename Number>
    static std::int32_t clampToInt32(Number value) {
        constexpr auto largest = std::numeric_limits<std::int32_t>::max();
        return value > static_cast<Number>(largest) ? largest : static_cast<std::int32_t>(value);
    }
};

}  // namespace verantis
