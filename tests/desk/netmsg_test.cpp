/*
 * These tests pin down, row by row, the words a player reads when a request fails. netProblem
 * turns an error into a short phrase about the connection. describe builds the whole sentence: a
 * server's own refusal is shown as a refusal, an insecure address gets its own text, and what is
 * left becomes "Could not reach the world" with a netProblem phrase in the middle. Both tables
 * compare exact strings, so a change of wording has to be made here too.
 */
#include "desk/netmsg.hpp"

#include <gtest/gtest.h>

#include "core/game/http.hpp"
#include "platform/context.hpp"
#include "platform/http.hpp"

namespace {

using platform::Error;

// The time-out flag is given apart from the text, so a row can set the two against each other:
// "connection refused by peer" with the flag true must still come out as a time-out.
Error net(std::string text, bool timeout) { return Error::of<platform::http::NetError>(std::move(text), timeout); }

// Several rows fix which rule wins when more than one could match. "connection refused, then
// reset" must give "the server is not answering", so a refusal is looked for before a reset.
// "lookups failed" must not count as a name lookup, because the word needs a blank after it.
TEST(NetProblem, Table) {
    struct Case {
        const char* name;
        Error err;
        const char* phrase;
    } cases[] = {
        {"none", Error{}, "the connection failed"},
        {"wrapped deadline", Error::wrap("GET \"x\"", Error::wrap("call", platform::ErrDeadlineExceeded)),
         "the server took too long to answer"},
        {"net time-out whatever its text", net("connection refused by peer", true), "the server took too long to answer"},
        {"wrapped net time-out", Error::wrap("join", net("boom", true)), "the server took too long to answer"},
        {"timeout word", Error::make("i/o Timeout"), "the server took too long to answer"},
        {"timed out", Error::make("Connection timed out"), "the server took too long to answer"},
        {"refused before reset", Error::make("connection refused, then reset"), "the server is not answering"},
        {"no such host", Error::make("dial: no such host"), "the server's name could not be found"},
        {"lookup", Error::make("lookup worlds.example.com on 1.1.1.1: server misbehaving"),
         "the server's name could not be found"},
        {"lookup needs its blank", Error::make("lookups failed"), "the connection failed"},
        {"x509", Error::make("x509: certificate signed by unknown authority"),
         "the connection could not be made secure"},
        {"tls", Error::make("remote error: tls: handshake failure"), "the connection could not be made secure"},
        {"certificate", Error::make("SSL Certificate problem"), "the connection could not be made secure"},
        {"forcibly closed in capitals", Error::make("AN EXISTING CONNECTION WAS FORCIBLY CLOSED"),
         "the connection was cut"},
        {"eof", Error::make("unexpected EOF"), "the connection was cut"},
        {"broken pipe", Error::make("write: broken pipe"), "the connection was cut"},
        {"reset", Error::make("read: connection reset by peer"), "the connection was cut"},
        {"closed", Error::make("use of closed network connection"), "the connection was cut"},
        {"anything else", Error::make("something odd"), "the connection failed"},
        {"canceled", platform::ErrCanceled, "the connection failed"},
    };
    // EXPECT lets the loop go on after a failing row, and the name tells which row it was.
    for (const auto& c : cases) EXPECT_EQ(desk::netProblem(c.err), c.phrase) << c.name;
}

// Wrapping changes the outcome for one kind of error and not for another. A server error inside
// "join" is reported as a transport failure, while an insecure address inside "connect" is still
// recognised and keeps the "connect: " prefix in its sentence.
TEST(Describe, Table) {
    // The error is read without a test for success, so the check has to refuse this plain http
    // address.
    const Error insecure = game::CheckSecureURL("http://worlds.example.com").error();
    // The empty message forces the fallback to code and status. Two rows share this error, so only
    // the wrapping can explain their different sentences.
    const Error serverErr = Error::of<game::Error>(404, "not_found", "");
    struct Case {
        const char* name;
        Error err;
        std::string sentence;
    } cases[] = {
        {"server message as sent", Error::of<game::Error>(409, "taken", "That zone is full!"), "That zone is full!"},
        {"code and status", serverErr, "The server refused (not_found 404)."},
        {"status alone", Error::of<game::Error>(503, "", ""), "The server refused (503)."},
        {"wrapped server error is a transport failure", Error::wrap("join", serverErr),
         "Could not reach the world: the connection failed. Check your internet connection and try again."},
        {"insecure", insecure,
         "This world's address is not secure, so the game will not connect to it: this address does not use a "
         "secure connection (https), so the game will not send your sign-in over it."},
        {"wrapped insecure", Error::wrap("connect", insecure),
         "This world's address is not secure, so the game will not connect to it: connect: this address does not "
         "use a secure connection (https), so the game will not send your sign-in over it."},
        {"transport", Error::make("dial tcp: connection refused"),
         "Could not reach the world: the server is not answering. Check your internet connection and try again."},
        {"deadline", platform::ErrDeadlineExceeded,
         "Could not reach the world: the server took too long to answer. Check your internet connection and try "
         "again."},
    };
    for (const auto& c : cases) EXPECT_EQ(desk::describe(c.err), c.sentence) << c.name;
}

}  // namespace
