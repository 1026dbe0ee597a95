#pragma once

#include <cstdint>
#include <deque>
#include <exception>
#include <limits>
#include <ostream>
#include <string>
#include <string_view>
#include <system_error>

#include "storage/save_file.h"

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
// 127 are parts of words.
inline std::int64_t countWordsIn(std::string_view text) {
    std::int64_t words = 0;
    bool inWord = false;
    for (const char c : text) {
        if (c == ' ') {
            inWord = false;
        } else if (!inWord) {
            inWord = true;
            ++words;
        }
    }
    return words;
}

// The conversation of one run. Counting, listing and saving read the entries in
// place: nothing appends while they run, since the chat's reply worker has
// ended before the menu is used again.
template <typename T>
class ChatHistory : private DataStore<T> {
  public:
    using typename DataStore<T>::List;

    // Counts the words of the new entry into the running total, so that the
    // statistics cost the same at any length of history.
    void addMessage(T entry) {
        const std::int64_t words = countWordsIn(entry);
        this->add(std::move(entry));
        totalWords += words;
    }

    List getAllMessages() const { return this->messages; }

    // The entries where they are, for callers that only read them.
    const List& entries() const { return this->messages; }

    // Both counts stop at the largest 32-bit value rather than wrap.
    std::int32_t getMessageCount() const { return clampToInt32(this->size()); }

    std::int32_t getTotalWords() const { return clampToInt32(totalWords); }

    // Words in the entries of `list` from `index` to the end; an index outside
    // the list (a negative one included) gives 0.
    static std::int32_t countWords(List list, std::int32_t index) {
        if (static_cast<std::size_t>(index) >= list.size()) {
            return 0;
        }
        std::int64_t words = 0;
        for (auto entry = list.begin() + index; entry != list.end(); ++entry) {
            words += countWordsIn(*entry);
        }
        return clampToInt32(words);
    }

    // Prints every entry on a line of its own. The lines go out in blocks of
    // viewBlock bytes, as cat writes, and the output is flushed once at the
    // end: one insertion per line into a stream kept in step with stdio made
    // a long listing five times slower than cat, in writes of 4 KiB.
    void displayHistory(std::ostream& out) const {
        out << "\nCHAT HISTORY:" << std::endl;
        std::string block;
        block.reserve(viewBlock);
        const auto writeOut = [&out](std::string_view bytes) {
            out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        };
        for (const T& msg : this->messages) {
            const std::string_view line(msg);
            if (block.size() + line.size() + 1 > viewBlock) {
                writeOut(block);
                block.clear();
            }
            if (line.size() < viewBlock) {
                block.append(line);
            } else {
                writeOut(line);
            }
            block.push_back('\n');
        }
        writeOut(block);
        out << "=================" << std::endl;
    }

    // The most of the listing held before it is written.
    static constexpr std::size_t viewBlock = std::size_t{128} << 10;

    // Writes every entry to `filename` + ".txt", each line ended as the file
    // system's text files end them, replacing any earlier file only once the
    // new one is complete. Reports on `out`; never throws.
    void saveToFile(std::string filename, std::ostream& out,
                    FileSystem& files = FileSystem::platform()) const {
        const SaveMessages report{"Conversation saved to ", true,
                                  "Error saving conversation: ", "Cannot save conversation"};
        try {
            saveFile(
                filename + ".txt",
                [this, &files](AtomicFileWriter& file) {
                    file.writeLines(this->messages, files.textLineEnd());
                    return std::error_code();
                },
                report, out, files);
        } catch (const std::exception& e) {
            // Memory running out, in building the path or in the save.
            out << report.errorPrefix << e.what() << std::endl;
        }
    }

  private:
    template <typename Number>
    static std::int32_t clampToInt32(Number value) {
        constexpr auto largest = std::numeric_limits<std::int32_t>::max();
        return value > static_cast<Number>(largest) ? largest : static_cast<std::int32_t>(value);
    }

    // Never more than 2^63 words: a history that long would not fit in memory.
    std::int64_t totalWords = 0;
};

}  // namespace verantis
