#pragma once
// The trainers' --link option: which engine stands behind the PLC control.
//   --link=embedded                  our simulated PLC inside the trainer (default)
//   --link=softplc                   the local link to our simulated PLC program
//   --link=modbus[:HOST[:PORT]]      a Modbus TCP server for any PLC's master
//                                    (HOST 127.0.0.1, PORT 5020 unless given;
//                                    an IPv6 address in brackets: [::1])
// --with-plc (the simulated PLC program started beside the trainer) makes
// --link=softplc the default. Other arguments are left to whoever else
// reads the command line.

#include <QString>
#include <QStringList>
#include <optional>

struct LinkChoice {
    enum class Kind { Embedded, SoftPlc, Modbus };
    Kind kind = Kind::Embedded;
    QString host = QStringLiteral("127.0.0.1");
    quint16 port = 5020;
    // The user named the host: the server may be reachable beyond this
    // computer, and the frame says where.
    bool hostGiven = false;
};

// The last --link option of args (the program name first, as
// QCoreApplication::arguments() gives it); nullopt with error set when its
// value is malformed.
std::optional<LinkChoice> parseLinkChoice(const QStringList& args, QString* error);
