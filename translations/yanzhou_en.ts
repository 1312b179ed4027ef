<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en_US" sourcelanguage="zh_CN">
<context>
    <name>yz::ListKind</name>
    <message>
        <source>序号</source>
        <translation>No.</translation>
    </message>
    <message>
        <source>原视频地址</source>
        <translation>Source video</translation>
    </message>
    <message>
        <source>状态</source>
        <translation>Status</translation>
    </message>
    <message>
        <source>请选择要转换的视频</source>
        <translation>Choose the videos to convert</translation>
    </message>
    <message>
        <source>请选择视频所在的文件夹</source>
        <translation>Choose the folder of the videos</translation>
    </message>
    <message>
        <source>原视频１的地址</source>
        <translation>Source video 1</translation>
    </message>
    <message>
        <source>视频时长</source>
        <translation>Duration</translation>
    </message>
    <message>
        <source>请选择要合并的原视频１</source>
        <translation>Choose the source videos 1 to merge</translation>
    </message>
    <message>
        <source>请选择原视频１所在的文件夹</source>
        <translation>Choose the folder of the source videos 1</translation>
    </message>
    <message>
        <source>原视频２的地址</source>
        <translation>Source video 2</translation>
    </message>
    <message>
        <source>请选择要合并的原视频２</source>
        <translation>Choose the source videos 2 to merge</translation>
    </message>
    <message>
        <source>请选择原视频２所在的文件夹</source>
        <translation>Choose the folder of the source videos 2</translation>
    </message>
    <message>
        <source>时长</source>
        <translation>Duration</translation>
    </message>
    <message>
        <source>请选择要剪辑的原视频１</source>
        <translation>Choose the source videos to clip</translation>
    </message>
    <message>
        <source>请选择原视频所在的文件夹</source>
        <translation>Choose the folder of the source videos</translation>
    </message>
</context>
<context>
    <name>yz::status</name>
    <message>
        <source>任务完成</source>
        <translation>Done</translation>
    </message>
    <message>
        <source>&gt;任务完成&lt;</source>
        <translation>&gt;Done&lt;</translation>
    </message>
    <message>
        <source>输入输出错误</source>
        <translation>Input/output error</translation>
    </message>
    <message>
        <source>文件不存在</source>
        <translation>File not found</translation>
    </message>
    <message>
        <source>正常运行</source>
        <translation>Running</translation>
    </message>
    <message>
        <source>正在转换</source>
        <translation>Converting</translation>
    </message>
    <message>
        <source>转换失败</source>
        <translation>Conversion failed</translation>
    </message>
    <message>
        <source>正在合并</source>
        <translation>Merging</translation>
    </message>
    <message>
        <source>已停止</source>
        <translation>Stopped</translation>
    </message>
    <message>
        <source>转码</source>
        <translation>re-encoding</translation>
    </message>
    <message>
        <source>缩放</source>
        <translation>scaling</translation>
    </message>
    <message>
        <source>连接</source>
        <translation>joining</translation>
    </message>
    <message>
        <source>封装</source>
        <translation>packaging</translation>
    </message>
    <message>
        <source>正在转码</source>
        <translation>Re-encoding</translation>
    </message>
    <message>
        <source>转码成功</source>
        <translation>Re-encoded</translation>
    </message>
    <message>
        <source>正在保存</source>
        <translation>Saving</translation>
    </message>
    <message>
        <source>修减片断中</source>
        <translation>Trimming</translation>
    </message>
    <message>
        <source>修减完成</source>
        <translation>Trimmed</translation>
    </message>
    <message>
        <source>正在改帧速率</source>
        <translation>Changing frame rate</translation>
    </message>
    <message>
        <source>帧速率已改好</source>
        <translation>Frame rate changed</translation>
    </message>
    <message>
        <source>正在锐化视频</source>
        <translation>Sharpening</translation>
    </message>
    <message>
        <source>视频已锐化</source>
        <translation>Sharpened</translation>
    </message>
    <message>
        <source>正在去色</source>
        <translation>Removing colour</translation>
    </message>
    <message>
        <source>视频已去色</source>
        <translation>Colour removed</translation>
    </message>
    <message>
        <source>正在去声音</source>
        <translation>Removing sound</translation>
    </message>
    <message>
        <source>视频已无声</source>
        <translation>Sound removed</translation>
    </message>
    <message>
        <source>添加闪烁光晕</source>
        <translation>Adding flicker halo</translation>
    </message>
    <message>
        <source>闪烁光晕已加</source>
        <translation>Flicker halo added</translation>
    </message>
    <message>
        <source>正在水平翻转</source>
        <translation>Flipping horizontally</translation>
    </message>
    <message>
        <source>已水平翻转</source>
        <translation>Flipped horizontally</translation>
    </message>
    <message>
        <source>正在垂直翻转</source>
        <translation>Flipping vertically</translation>
    </message>
    <message>
        <source>已垂直翻转</source>
        <translation>Flipped vertically</translation>
    </message>
    <message>
        <source>顺时转90度</source>
        <translation>Rotating 90° clockwise</translation>
    </message>
    <message>
        <source>已顺时转90度</source>
        <translation>Rotated 90° clockwise</translation>
    </message>
    <message>
        <source>逆时转90度</source>
        <translation>Rotating 90° anticlockwise</translation>
    </message>
    <message>
        <source>已逆时转90度</source>
        <translation>Rotated 90° anticlockwise</translation>
    </message>
    <message>
        <source>添加渐入效果</source>
        <translation>Adding fade-in</translation>
    </message>
    <message>
        <source>已添加渐入</source>
        <translation>Fade-in added</translation>
    </message>
    <message>
        <source>添加色彩变幻</source>
        <translation>Adding colour cycle</translation>
    </message>
    <message>
        <source>色彩变幻已加</source>
        <translation>Colour cycle added</translation>
    </message>
    <message>
        <source>添加光晕效果</source>
        <translation>Adding halo</translation>
    </message>
    <message>
        <source>已添加光晕</source>
        <translation>Halo added</translation>
    </message>
    <message>
        <source>正在添加字幕</source>
        <translation>Adding subtitle</translation>
    </message>
    <message>
        <source>添加字幕成功</source>
        <translation>Subtitle added</translation>
    </message>
    <message>
        <source>正在合并音频</source>
        <translation>Merging audio</translation>
    </message>
    <message>
        <source>已合并音频</source>
        <translation>Audio merged</translation>
    </message>
    <message>
        <source>正在去水印</source>
        <translation>Removing watermark</translation>
    </message>
    <message>
        <source>已去水印</source>
        <translation>Watermark removed</translation>
    </message>
    <message>
        <source>添加图片水印</source>
        <translation>Adding picture watermark</translation>
    </message>
    <message>
        <source>已加图片水印</source>
        <translation>Picture watermark added</translation>
    </message>
    <message>
        <source>添加上下图片</source>
        <translation>Adding top and bottom pictures</translation>
    </message>
    <message>
        <source>上下图片已加</source>
        <translation>Top and bottom pictures added</translation>
    </message>
    <message>
        <source>正在改尺寸</source>
        <translation>Resizing</translation>
    </message>
    <message>
        <source>尺寸已改</source>
        <translation>Resized</translation>
    </message>
    <message>
        <source>正在虚化背景</source>
        <translation>Blurring background</translation>
    </message>
    <message>
        <source>背景已虚化</source>
        <translation>Background blurred</translation>
    </message>
    <message>
        <source>%1 不存在</source>
        <translation>%1 does not exist</translation>
    </message>
    <message>
        <source>无法创建保存位置“%1”。</source>
        <translation>Cannot create the output folder "%1".</translation>
    </message>
    <message>
        <source>无法创建工作文件夹“%1”。</source>
        <translation>Cannot create the work folder "%1".</translation>
    </message>
    <message>
        <source>无法把字体文件复制到“%1”。</source>
        <translation>Cannot copy the font file to "%1".</translation>
    </message>
    <message>
        <source>失败：%1</source>
        <translation>Failed: %1</translation>
    </message>
</context>
</TS>
