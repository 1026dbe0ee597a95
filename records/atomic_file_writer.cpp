/*
 * Gathers small writes in memory and passes them on through writeOut; once a write fails, later
 * ones do nothing.
 */
#include "records/atomic_file_writer.h"

namespace verantis {

AtomicFileWriter::~AtomicFileWriter() {
    discard();
}

void AtomicFileWriter::write(std::string_view bytes) {
    if (fd < 0 || failed) {
        return;
    }
    if (buffer.size() + bytes.size() > bufferSize && !flushBuffer()) {
        return;
    }
    if (bytes.size() < bufferSize) {
        buffer.append(bytes);
    } else {
        // The buffer is empty here, so these bytes cannot overtake earlier ones.
        writeOut(bytes);
    }
}

bool AtomicFileWriter::flushBuffer() {
    writeOut(buffer);
    buffer.clear();
    return !failed;
}

}  // namespace verantis
