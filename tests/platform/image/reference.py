#!/usr/bin/python3
"""Writes a test picture with a reference encoder and decodes it with a reference decoder.

usage: reference.py <case> <directory>
Writes <directory>/<case>.<ext> (the picture), <directory>/<case>.rgba (every frame decoded to
RGBA by the reference decoder, frames one after the other) and <directory>/<case>.txt
("width height frames"). Encoders and decoders are Pillow and ImageMagick's convert.
"""
import os
import subprocess
import sys

from PIL import Image, ImageDraw, ImageSequence

CONVERT = "/usr/bin/convert"
W, H = 37, 23  # odd sizes, so that row padding matters


def scene(mode="RGBA", size=(W, H), seed=0):
    """A picture with gradients, hard edges and a half-transparent corner."""
    img = Image.new("RGBA", size)
    px = img.load()
    for y in range(size[1]):
        for x in range(size[0]):
            r = (x * 255 // max(size[0] - 1, 1) + seed * 40) % 256
            g = (y * 255 // max(size[1] - 1, 1) + seed * 70) % 256
            b = ((x * y) * 7 + seed * 90) % 256
            a = 255
            if x < size[0] // 3 and y < size[1] // 3:
                a = (x * 40 + y * 20) % 256
            px[x, y] = (r, g, b, a)
    d = ImageDraw.Draw(img)
    d.rectangle([size[0] // 2, size[1] // 2, size[0] - 3, size[1] - 3], fill=(255, 0, 255, 255))
    if mode == "RGBA":
        return img
    return img.convert("RGB").convert(mode) if mode != "RGB" else img.convert("RGB")


def palette_scene(colours=256, seed=0, size=(W, H)):
    return scene("RGB", size, seed).quantize(colours, dither=Image.Dither.NONE)


def convert(src, dst, *options):
    subprocess.run([CONVERT, src, *options, dst], check=True)


def tmp_png(directory, name, img):
    path = os.path.join(directory, name + ".src.png")
    img.save(path)
    return path


# Each case writes its picture and returns (path, decoder), decoder "pil" or "im".
def case_bmp1(d):
    p = os.path.join(d, "bmp1.bmp")
    scene("L").point(lambda v: 255 if v > 110 else 0).convert("1").save(p)
    return p, "pil"


def case_bmp4(d):
    p = os.path.join(d, "bmp4.bmp")
    convert(tmp_png(d, "bmp4", palette_scene(16).convert("RGB")), "BMP3:" + p, "-type", "Palette", "-depth", "4")
    return p, "pil"


def case_bmp8(d):
    p = os.path.join(d, "bmp8.bmp")
    palette_scene(200).save(p)
    return p, "pil"


def case_bmp8_rle(d):
    p = os.path.join(d, "bmp8_rle.bmp")
    convert(tmp_png(d, "bmp8_rle", palette_scene(60).convert("RGB")), "BMP3:" + p, "-type", "Palette", "-compress", "RLE")
    return p, "pil"


def case_bmp16_565(d):
    p = os.path.join(d, "bmp16_565.bmp")
    convert(tmp_png(d, "bmp16_565", scene("RGB")), p, "-define", "bmp:subtype=RGB565")
    return p, "im"


def case_bmp16_555(d):
    p = os.path.join(d, "bmp16_555.bmp")
    convert(tmp_png(d, "bmp16_555", scene("RGB")), p, "-define", "bmp:subtype=RGB555")
    return p, "im"


def case_bmp24(d):
    p = os.path.join(d, "bmp24.bmp")
    scene("RGB").save(p)
    return p, "pil"


def case_bmp32_alpha(d):
    p = os.path.join(d, "bmp32_alpha.bmp")
    convert(tmp_png(d, "bmp32_alpha", scene()), p)
    return p, "im"


def case_gif_transparent(d):
    p = os.path.join(d, "gif_transparent.gif")
    img = palette_scene(64)
    img.info["transparency"] = 5
    img.save(p, transparency=5)
    return p, "im"


def case_gif_frames(d):
    p = os.path.join(d, "gif_frames.gif")
    first = palette_scene(32, size=(10, 10))
    frames = [first] + [scene("RGB", (10, 10), seed=i).quantize(palette=first, dither=Image.Dither.NONE)
                        for i in (1, 2)]
    frames[0].save(p, save_all=True, append_images=frames[1:], duration=[70, 120, 250], loop=0,
                   transparency=0, disposal=[1, 2, 1], optimize=False)
    return p, "im"


def case_gif_offsets(d):
    # Frames smaller than the screen, at offsets, with background disposal and local tables.
    p = os.path.join(d, "gif_offsets.gif")
    base = os.path.join(d, "gif_offsets.base.gif")
    palette_scene(16, size=(20, 16)).save(base)
    small = os.path.join(d, "gif_offsets.small.gif")
    palette_scene(8, seed=2, size=(7, 5)).save(small)
    subprocess.run([CONVERT, "-dispose", "None", "-delay", "10", base, "-dispose", "Background", "-delay", "20",
                    "-page", "+5+4", small, "-dispose", "None", "-page", "+11+9", small, p], check=True)
    return p, "im"


def case_gif_interlaced(d):
    p = os.path.join(d, "gif_interlaced.gif")
    convert(tmp_png(d, "gif_interlaced", palette_scene(100).convert("RGB")), p, "-interlace", "GIF")
    return p, "im"


def case_jpeg_progressive(d):
    p = os.path.join(d, "jpeg_progressive.jpg")
    scene("RGB", (64, 48)).save(p, quality=90, progressive=True)
    return p, "pil"


def case_jpeg_gray(d):
    p = os.path.join(d, "jpeg_gray.jpg")
    scene("L").save(p, quality=85)
    return p, "pil"


def case_jpeg_cmyk(d):
    p = os.path.join(d, "jpeg_cmyk.jpg")
    convert(tmp_png(d, "jpeg_cmyk", scene("RGB")), p, "-colorspace", "CMYK", "-quality", "95")
    return p, "im"


def png_case(d, name, img, **options):
    p = os.path.join(d, name + ".png")
    img.save(p, **options)
    return p, "pil"


def png_im_case(d, name, img, *options):
    p = os.path.join(d, name + ".png")
    convert(tmp_png(d, name, img), p, *options)
    return p, "im"


def case_png_gray1(d):
    return png_case(d, "png_gray1", scene("L").point(lambda v: 255 if v > 110 else 0).convert("1"))


def case_png_gray2(d):
    return png_im_case(d, "png_gray2", scene("L"), "-depth", "2")


def case_png_gray4(d):
    return png_im_case(d, "png_gray4", scene("L"), "-depth", "4")


def case_png_gray8(d):
    return png_case(d, "png_gray8", scene("L"))


def case_png_gray8_trns(d):
    return png_case(d, "png_gray8_trns", scene("L"), transparency=128)


def case_png_gray16(d):
    p = os.path.join(d, "png_gray16.png")
    gray = scene("L")
    wide = Image.new("I;16", gray.size)
    wide.putdata([v * 257 + (i * 31) % 200 - 100 if 0 < v < 255 else v * 257 for i, v in enumerate(gray.getdata())])
    wide.save(p)
    return p, "im"


def case_png_gray_alpha(d):
    return png_case(d, "png_gray_alpha", scene().convert("LA"))


def case_png_palette(d):
    return png_case(d, "png_palette", palette_scene(100))


def case_png_palette_trns(d):
    img = palette_scene(100)
    return png_case(d, "png_palette_trns", img, transparency=7)


def case_png_palette_alpha(d):
    img = palette_scene(20)
    return png_case(d, "png_palette_alpha", img, transparency=bytes([0, 40, 90, 200, 255, 17]))


def case_png_palette4(d):
    return png_case(d, "png_palette4", palette_scene(16), bits=4)


def case_png_rgb(d):
    return png_case(d, "png_rgb", scene("RGB"))


def case_png_rgb_trns(d):
    return png_case(d, "png_rgb_trns", scene("RGB"), transparency=(255, 0, 255))


def case_png_rgb16(d):
    p = os.path.join(d, "png_rgb16.png")
    convert(tmp_png(d, "png_rgb16", scene("RGB")), "PNG48:" + p, "-depth", "16", "-evaluate", "add", "0.3%")
    return p, "im"


def case_png_rgba(d):
    return png_case(d, "png_rgba", scene())


def case_png_rgba16(d):
    p = os.path.join(d, "png_rgba16.png")
    convert(tmp_png(d, "png_rgba16", scene()), "PNG64:" + p, "-depth", "16", "-evaluate", "add", "0.3%")
    return p, "im"


def case_png_interlaced(d):
    return png_im_case(d, "png_interlaced", scene(), "-interlace", "PNG")


def case_tiff_pages(d):
    p = os.path.join(d, "tiff_pages.tif")
    pages = [scene("RGB", seed=i) for i in range(3)]
    pages[0].save(p, save_all=True, append_images=pages[1:], compression="tiff_lzw")
    return p, "pil"


def case_tiff_alpha(d):
    p = os.path.join(d, "tiff_alpha.tif")
    convert(tmp_png(d, "tiff_alpha", scene()), p, "-compress", "Zip")
    return p, "im"


def case_tiff_palette(d):
    p = os.path.join(d, "tiff_palette.tif")
    palette_scene(50).save(p)
    return p, "pil"


def case_tiff_gray(d):
    p = os.path.join(d, "tiff_gray.tif")
    scene("L").save(p, compression="tiff_lzw")
    return p, "pil"


def case_tiff_mono(d):
    p = os.path.join(d, "tiff_mono.tif")
    scene("L").point(lambda v: 255 if v > 110 else 0).convert("1").save(p, compression="group4")
    return p, "pil"


def case_tiff_palette_pages(d):
    p = os.path.join(d, "tiff_palette_pages.tif")
    first = palette_scene(40)
    pages = [first] + [scene("RGB", seed=i).quantize(palette=first, dither=Image.Dither.NONE) for i in (1, 2)]
    pages[0].save(p, save_all=True, append_images=pages[1:], compression="packbits")
    return p, "pil"


def tga_case(d, name, img, **options):
    p = os.path.join(d, name + ".tga")
    img.save(p, **options)
    return p, "pil"


def case_tga24(d):
    return tga_case(d, "tga24", scene("RGB"))


def case_tga32_rle(d):
    return tga_case(d, "tga32_rle", scene(), rle=True)


def case_tga8_mapped(d):
    return tga_case(d, "tga8_mapped", palette_scene(90))


def case_tga8_mapped_rle_top(d):
    return tga_case(d, "tga8_mapped_rle_top", palette_scene(90), rle=True, orientation=1)


def case_tga_gray(d):
    return tga_case(d, "tga_gray", scene("L"))


def case_tga_gray_alpha(d):
    return tga_case(d, "tga_gray_alpha", scene().convert("LA"), rle=True)


def case_tga16(d):
    p = os.path.join(d, "tga16.tga")
    convert(tmp_png(d, "tga16", scene("RGB")), p, "-depth", "5")
    return p, "pil"  # ImageMagick reads its own 16-bit files upside down


def case_ico_png(d):
    p = os.path.join(d, "ico_png.ico")
    scene().resize((48, 48)).save(p, sizes=[(16, 16), (48, 48), (32, 32)])
    return p, "pil"


def case_ico_bmp(d):
    p = os.path.join(d, "ico_bmp.ico")
    convert(tmp_png(d, "ico_bmp", scene().resize((32, 32))), p, "-define", "icon:auto-resize=16,32")
    return p, "pil"


def case_ico_palette(d):
    p = os.path.join(d, "ico_palette.ico")
    src = scene().resize((32, 32))
    alpha = src.getchannel("A").point(lambda v: 255 if v > 128 else 0)
    rgb = src.convert("RGB").quantize(16, dither=Image.Dither.NONE).convert("RGB")
    src = rgb.convert("RGBA")
    src.putalpha(alpha)
    convert(tmp_png(d, "ico_palette", src), p, "-type", "PaletteBilevelAlpha", "-colors", "16")
    return p, "pil"


def case_wbmp(d):
    p = os.path.join(d, "wbmp.wbmp")
    convert(tmp_png(d, "wbmp", scene("L").point(lambda v: 255 if v > 110 else 0)), "WBMP:" + p)
    return p, "im"


def case_pcx8(d):
    p = os.path.join(d, "pcx8.pcx")
    palette_scene(120).save(p)
    return p, "pil"


def case_pcx24(d):
    p = os.path.join(d, "pcx24.pcx")
    scene("RGB").save(p)
    return p, "pil"


def case_pcx1(d):
    p = os.path.join(d, "pcx1.pcx")
    scene("L").point(lambda v: 255 if v > 110 else 0).convert("1").save(p)
    return p, "pil"


def reference_pil(path):
    img = Image.open(path)
    if path.endswith(".ico"):
        img.size = max(img.info.get("sizes", [img.size]), key=lambda s: s[0] * s[1])
    frames = [f.convert("RGBA") for f in ImageSequence.Iterator(img)]
    return frames[0].size, [f.tobytes() for f in frames]


def reference_im(path):
    sizes = subprocess.run(["/usr/bin/identify", "-format", "%W %H\n", path], check=True, capture_output=True,
                           text=True).stdout.split()
    width, height = int(sizes[0]), int(sizes[1])
    raw = subprocess.run([CONVERT, path, "-coalesce", "-depth", "8", "RGBA:-"], check=True,
                         capture_output=True).stdout
    frame = width * height * 4
    return (width, height), [raw[i:i + frame] for i in range(0, len(raw), frame)]


def main():
    name, directory = sys.argv[1], sys.argv[2]
    path, decoder = globals()["case_" + name](directory)
    size, frames = (reference_pil if decoder == "pil" else reference_im)(path)
    with open(os.path.join(directory, name + ".rgba"), "wb") as f:
        for frame in frames:
            f.write(frame)
    with open(os.path.join(directory, name + ".txt"), "w") as f:
        f.write(f"{size[0]} {size[1]} {len(frames)} {os.path.basename(path)}\n")


if __name__ == "__main__":
    main()
