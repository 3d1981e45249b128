/*
 * Holds long values under ids, so that they can travel in pieces. Add stores a value under a fresh
 * id, Append extends one or starts it, ReadPiece hands it out from a position that the stream
 * itself remembers, and Take removes it. Binary data is measured in bytes and text in characters.
 */
#include "support/server/Streams.h"

#include "support/server/Database.h"

namespace server {

// A character has one byte that is no continuation byte, so "é", two bytes long, counts as 1.
size_t CountCharacters(std::string_view utf8) {
    return utf8.size() -
           std::count_if(utf8.begin(), utf8.end(), [](char c) { return IsUtf8Continuation(c); });
}

std::string Streams::Add(std::string_view data, bool binary) {
    // Nothing but its look tells an id from a value sent in line.
    std::string id = "stream@" + std::to_string(++count_);
    streams_[id] = {std::string(data), binary, binary ? data.size() : CountCharacters(data)};
    return id;
}

std::optional<Streams::Stream> Streams::Take(std::string_view id) {
    const auto stream = streams_.find(id);
    if (stream == streams_.end()) return std::nullopt;
    // Taking the node out of the map lets the data be moved instead of copied.
    return std::move(streams_.extract(stream).mapped());
}

Reply Streams::Append(ListReader request, bool binary) {
    std::string id = request.NextText();
    const size_t count = FromLittleEndian(request.Take(4));
    const std::string_view data = request.Rest();
    // Text that the application bound as binary data is counted in bytes.
    if (count != data.size() && (binary || count != CountCharacters(data)))
        throw Error(kGeneralError, "the count of a stream piece does not match its data");
    // The id "0" starts a new stream; the reply carries the real id, which later pieces must name.
    if (id == "0") id = Add({}, binary);
    Find(id).data += data;
    return {status::kOk, List(id)};
}

Reply Streams::ReadPiece(ListReader request) {
    Stream& stream = Find(request.NextText());
    int64_t wanted = request.NextInteger();
    if (request.NextInteger() == 1) stream.position = 0;

    const std::string_view rest = std::string_view(stream.data).substr(stream.position);
    // The loop below counts text in characters: with 1 wanted from "éa" it takes both bytes of "é"
    // and stops before "a".
    size_t size = stream.binary ? std::min<size_t>(wanted, rest.size()) : 0;
    while (!stream.binary && size < rest.size() && (IsUtf8Continuation(rest[size]) || wanted-- > 0)) ++size;
    const bool last = size == rest.size();
    // After the last piece the position returns to 0, so another read starts the value afresh.
    stream.position = last ? 0 : stream.position + size;
    return {last ? status::kLastPiece : status::kOk, List(stream.length).append(rest.substr(0, size))};
}

Streams::Stream& Streams::Find(std::string_view id) {
    const auto stream = streams_.find(id);
    if (stream == streams_.end()) throw Error(kGeneralError, "there is no stream " + std::string(id));
    return stream->second;
}

}  // namespace server
