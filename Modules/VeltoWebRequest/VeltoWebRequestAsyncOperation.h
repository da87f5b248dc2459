#pragma once

#include "Runtime/PreloadManager/AsyncOperation.h"

class VeltoWebRequest;

// What managed code waits on after BeginWebRequest. Holds one reference on
// its request until its completion has run (queued to the main thread by the
// request's last step).
class VeltoWebRequestAsyncOperation : public AsyncOperation
{
public:
    // Under "WebRequest", with one reference; takes one on the request.
    static VeltoWebRequestAsyncOperation* Create(VeltoWebRequest* request);

    VeltoWebRequestAsyncOperation(MemLabelId label, VeltoWebRequest* request);
    ~VeltoWebRequestAsyncOperation() override;

    // The request is gone or in state 3, 4 or 5.
    bool IsDone() const override;
    // 1 when done; else the mean of the present handlers' progress, 0
    // without handlers.
    float GetProgress() const override;
    // The base completion, then the request is let go.
    void InvokeCompletion() override;

    VeltoWebRequest* GetRequest() const { return m_Request; }

private:
    void DropRequest();

    VeltoWebRequest* m_Request;
};
