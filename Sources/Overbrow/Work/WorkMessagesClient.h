#pragma once

#include "Overbrow/Work/WorkMessage.h"
#include "Overbrow/Workspace/TarnwickViewerClient.h"

#include <QCoroTask>
#include <QNetworkRequest>

namespace overbrow {

// Reads the latest messages of one workspace from the local workspace service.
class WorkMessagesClient {
public:
    using Transport = TarnwickViewerClient::Transport;

    // Without a transport the client uses the one shared session of the process.
    explicit WorkMessagesClient(Transport transport = {});

    // The service's address: plain HTTP on the IPv4 loopback, port 9415, "/api/call".
    static QUrl endpoint();
    // The network transport of the workspace client, made on first use: each request written
    // once, no cache, cookies or credentials, no redirects followed.
    static const Transport &session();

    QCoro::Task<TarnwickClientResult<WorkMessagePage>> messages(QString workspaceID) const;

    // The request and its body: {"method":"list_messages","params":{"workspaceId":...}}.
    static QNetworkRequest request();
    static QByteArray body(const QString &workspaceID);
    // Judges what came back for a request about the workspace.
    static TarnwickClientResult<WorkMessagePage> judge(const TarnwickHTTPReply &reply,
                                                       const QString &workspaceID);

private:
    Transport transport_;
};

} // namespace overbrow
