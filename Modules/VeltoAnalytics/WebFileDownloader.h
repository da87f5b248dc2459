#pragma once

#include <cstring>

#include "Modules/VeltoAnalytics/RestClient.h"
#include "Modules/VeltoAnalytics/RestDownloader.h"
#include "Runtime/Utilities/PathNameUtility.h"

// Downloads one URL into one file through a REST client of its own, and
// reads the answer's "ETag": changed is 0 only when the request carried an
// "If-None-Match" equal to the answer's "ETag".
template <class Client, class HeaderMap> class WebFileDownloader : public RestFileDownloader
{
public:
    explicit WebFileDownloader(IRestDownloaderListener* listener = nullptr) : RestFileDownloader(listener) {}
    ~WebFileDownloader() override = default;

    bool SetTarget(const char* path) override
    {
        m_FileName.assign(path != nullptr ? path : "");
        return RestFileDownloader::SetTarget(path);
    }

    // Points the client at the URL and this downloader, and prepares the
    // target folder/fileName.
    bool Start(const char* folder, const char* fileName, const char* url)
    {
        m_Client.SetURL(url);
        m_Client.SetDownloader(this);
        m_FileName.assign(fileName != nullptr ? fileName : "");
        const core::string path = AppendPathName(folder != nullptr ? folder : "", fileName != nullptr ? fileName : "");
        return RestFileDownloader::SetTarget(path.c_str());
    }

    // POST with the body when there is one, else GET; 0 when sent.
    int Send()
    {
        if (!m_Body.empty())
        {
            m_Client.SetBody(m_Body.c_str(), m_Body.size());
            return m_Client.Post();
        }
        return m_Client.Get();
    }

    // After the transfer.
    void ReadETag()
    {
        m_Changed = 1;
        const core::string* etag = m_Client.GetResponseHeader("ETag");
        if (etag == nullptr)
            return;
        m_ETag = *etag;
        if (const core::string* sent = m_Client.GetRequestHeader("If-None-Match"))
            m_Changed = *sent == m_ETag ? 0 : 1;
    }

    Client& GetClient() { return m_Client; }
    const core::string& GetETag() const { return m_ETag; }
    bool IsChanged() const { return m_Changed != 0; }
    const core::string& GetFileName() const { return m_FileName; }
    void SetRequestBody(const char* body) { m_Body.assign(body != nullptr ? body : ""); }

private:
    Client m_Client;
    core::string m_ETag;
    uint8_t m_Changed = 0;
    core::string m_FileName;
    core::string m_Body;
};

using WebRequestFileDownloader = WebFileDownloader<WebRequestRestClient, WebRequestRestHeaderMap>;
